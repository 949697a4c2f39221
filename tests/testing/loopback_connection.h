// One accepted loopback connection of a fake server, plain or TLS, on a non-blocking socket.
// Every wait is a poll of at most kPollSlice that gives up once `stop` is set, so a fake can
// always be shut down promptly, whatever its peer does.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace vantrel::testing {

inline constexpr std::chrono::milliseconds kPollSlice{20};

class LoopbackConnection {
 public:
  // Takes ownership of `fd`. `tls_context` null: plain TCP.
  LoopbackConnection(int fd, SSL_CTX* tls_context, const std::atomic<bool>& stop);
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  // Completes the TLS handshake (no-op for plain TCP). False on failure or stop.
  bool Handshake();
  // Appends what arrives next to `out`. False on end of stream, error or stop.
  bool Read(std::string& out);
  // False on error or stop.
  bool WriteAll(std::string_view data);
  // Waits up to `limit` for input to read. False when none came in time, or on stop.
  bool WaitForInput(std::chrono::milliseconds limit) const;
  // Waits until the peer closes the connection or `stop` is set, reading and dropping input.
  void WaitForPeerClose();
  // Sends a TLS close_notify (best effort) and closes the socket.
  void Close();
  // Sleeps for `duration` unless `stop` is set first. False when stopped.
  bool Sleep(std::chrono::milliseconds duration) const;

 private:
  // Waits for `events` for one poll slice. False when stopped.
  bool waitFor(short events) const;
  // Handles an SSL_* result <= 0: true to retry after waiting.
  bool retryTls(int result);

  int fd_;
  SSL* ssl_ = nullptr;
  const std::atomic<bool>& stop_;
};

}  // namespace vantrel::testing
