// A scripted HTTP/1.1 server on loopback, plain or HTTPS, for tests of anything that talks
// HTTP. It listens on 127.0.0.1 or [::1] (any free port unless one is asked for), serves each
// connection on its own thread (keep-alive honoured, so connection reuse is visible), records
// every request, and answers each from a queue of scripted replies, then from a handler, else
// with 500 "no scripted reply".
//
// Every wait inside is a short poll that checks for shutdown; the destructor stops and joins all
// threads promptly, also while a reply hangs or trickles.
//
//   FakeHttpServer server(FakeHttpServer::Options{.tls = true});
//   server.Enqueue(ScriptedReply::Text(200, "203.0.113.7\n"));
//   HttpSettings settings;
//   settings.ca_file = TestCaFile();                         // trusts the server's certificate
//   HttpClient client(settings);
//   client.Get(server.Url("/"));
//   EXPECT_EQ(server.Requests()[0].Header("User-Agent"), ...);
//
// Request bodies must come with Content-Length (no chunked uploads).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/testing/test_certificates.h"

namespace vantrel::testing {

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string target;  // as sent: "/path?q", "http://host/path" (proxy), "host:443" (CONNECT)
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::string body;

  // The first header of that name (ASCII case ignored), if any.
  std::optional<std::string> Header(std::string_view name) const;
};

// What the server does with one request.
struct ScriptedReply {
  enum class Mode {
    kComplete,    // send the whole answer at once
    kHang,        // never answer; keep the connection open until the client closes it
    kTrickle,     // send the head, then the body `trickle_chunk` bytes every `trickle_interval`
    kCloseEarly,  // announce the whole body's length, send `close_after` bytes of it, close
  };

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // sent as given
  std::string body;
  // Wait before answering (after the request was read whole).
  std::chrono::milliseconds delay{0};
  Mode mode = Mode::kComplete;
  std::chrono::milliseconds trickle_interval{100};
  std::size_t trickle_chunk = 1;
  std::size_t close_after = 0;
  // Adds "Connection: close" and closes after answering.
  bool close_connection = false;
  // Leaves out the Content-Length header the server otherwise adds.
  bool omit_content_length = false;

  static ScriptedReply Text(int status, std::string body);
  // A redirect answer with "Location: `location`" (possibly empty).
  static ScriptedReply Redirect(int status, std::string location);
  // A redirect status with no Location header at all.
  static ScriptedReply RedirectWithoutLocation(int status);
  static ScriptedReply Hang();
  static ScriptedReply Trickle(std::string body, std::chrono::milliseconds interval,
                               std::size_t chunk = 1);
  static ScriptedReply CloseEarly(std::string body, std::size_t bytes_sent);

  ScriptedReply&& WithHeader(std::string name, std::string value) &&;
  ScriptedReply&& WithDelay(std::chrono::milliseconds wait) &&;
};

// Why no server can listen on the IPv6 loopback here ("cannot bind a socket to [::1]: Cannot
// assign requested address", where IPv6 is off), or nothing when one can. For GTEST_SKIP.
std::optional<std::string> Ipv6LoopbackUnavailable();

class FakeHttpServer {
 public:
  struct Options {
    bool tls = false;        // HTTPS with the certificate of tests/testing/test_certificates.h
    std::uint16_t port = 0;  // 0: any free port
    // A loopback address to listen on: IPv4, or IPv6 ("::1", IPv6 clients only). The
    // certificate names only 127.0.0.1, ::1 and localhost, so another address (127.0.0.2) shows
    // a host-name mismatch. Where the machine has no IPv6 loopback, see Ipv6LoopbackUnavailable.
    std::string address = "127.0.0.1";
  };
  using Handler = std::function<ScriptedReply(const RecordedRequest&)>;

  // Starts listening; throws std::runtime_error when it cannot.
  explicit FakeHttpServer(Options options);
  FakeHttpServer() : FakeHttpServer(Options{}) {}
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  bool tls() const { return options_.tls; }
  // "http[s]://<host>:<port><path>", e.g. Url("/x", "localhost"); the host defaults to the
  // listening address. An IPv6 host is written in brackets: "https://[::1]:PORT/".
  std::string Url(std::string_view path = "/", std::string_view host = {}) const;

  // Answers the next request not yet answered by an earlier queued reply.
  void Enqueue(ScriptedReply reply);
  // Answers requests once the queue is empty. Called on server threads, one call at a time.
  void SetHandler(Handler handler);

  // Every request received so far, in arrival order.
  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;
  // Waits up to `timeout` for at least `count` requests. True when they arrived.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  // Connections accepted so far.
  std::size_t ConnectionCount() const;
  // From now on, closes a kept-alive connection on which no new request has begun within
  // `idle` of the last answer, as public servers do; zero (the default) keeps it open.
  void SetIdleClose(std::chrono::milliseconds idle);

 private:
  void acceptLoop();
  void serve(int fd);
  ScriptedReply replyFor(const RecordedRequest& request);

  const Options options_;
  SslCtxPtr tls_context_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::chrono::milliseconds> idle_close_{std::chrono::milliseconds(0)};

  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::deque<ScriptedReply> queue_;        // guarded by mutex_
  Handler handler_;                        // guarded by mutex_
  std::vector<RecordedRequest> requests_;  // guarded by mutex_
  std::size_t connections_ = 0;            // guarded by mutex_
  std::mutex handler_mutex_;               // one handler call at a time

  std::mutex threads_mutex_;
  std::vector<std::thread> connection_threads_;  // guarded by threads_mutex_
  std::thread acceptor_;
};

}  // namespace vantrel::testing
