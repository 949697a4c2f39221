#include "tests/testing/loopback_connection.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>

#include <algorithm>
#include <thread>

namespace vantrel::testing {

LoopbackConnection::LoopbackConnection(int fd, SSL_CTX* tls_context, const std::atomic<bool>& stop)
    : fd_(fd), stop_(stop) {
  if (tls_context != nullptr) {
    ssl_ = SSL_new(tls_context);
    if (ssl_ != nullptr) SSL_set_fd(ssl_, fd_);
  }
}

LoopbackConnection::~LoopbackConnection() {
  if (ssl_ != nullptr) SSL_free(ssl_);
  if (fd_ >= 0) ::close(fd_);
}

bool LoopbackConnection::waitFor(short events) const {
  if (stop_.load()) return false;
  pollfd entry{fd_, events, 0};
  ::poll(&entry, 1, static_cast<int>(kPollSlice.count()));
  return !stop_.load();
}

bool LoopbackConnection::retryTls(int result) {
  switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ:
      return waitFor(POLLIN);
    case SSL_ERROR_WANT_WRITE:
      return waitFor(POLLOUT);
    default:
      return false;
  }
}

bool LoopbackConnection::Handshake() {
  if (ssl_ == nullptr) return fd_ >= 0;
  while (true) {
    ERR_clear_error();
    const int result = SSL_accept(ssl_);
    if (result == 1) return true;
    if (!retryTls(result)) return false;
  }
}

bool LoopbackConnection::Read(std::string& out) {
  char buffer[16384];
  while (true) {
    if (ssl_ != nullptr) {
      ERR_clear_error();
      const int result = SSL_read(ssl_, buffer, sizeof buffer);
      if (result > 0) {
        out.append(buffer, static_cast<std::size_t>(result));
        return true;
      }
      if (!retryTls(result)) return false;
    } else {
      const ssize_t result = ::recv(fd_, buffer, sizeof buffer, 0);
      if (result > 0) {
        out.append(buffer, static_cast<std::size_t>(result));
        return true;
      }
      if (result == 0) return false;
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      if (!waitFor(POLLIN)) return false;
    }
  }
}

bool LoopbackConnection::WriteAll(std::string_view data) {
  while (!data.empty()) {
    if (ssl_ != nullptr) {
      ERR_clear_error();
      const int result = SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
      if (result > 0) {
        data.remove_prefix(static_cast<std::size_t>(result));
      } else if (!retryTls(result)) {
        return false;
      }
    } else {
      const ssize_t result = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (result > 0) {
        data.remove_prefix(static_cast<std::size_t>(result));
      } else if ((result < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
                 !waitFor(POLLOUT)) {
        return false;
      }
    }
  }
  return true;
}

bool LoopbackConnection::WaitForInput(std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!stop_.load()) {
    if (ssl_ != nullptr && SSL_pending(ssl_) > 0) return true;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(std::min(left, kPollSlice).count())) > 0) return true;
  }
  return false;
}

void LoopbackConnection::WaitForPeerClose() {
  std::string ignored;
  while (Read(ignored)) ignored.clear();
}

void LoopbackConnection::Close() {
  if (ssl_ != nullptr) {
    ERR_clear_error();
    SSL_shutdown(ssl_);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool LoopbackConnection::Sleep(std::chrono::milliseconds duration) const {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (!stop_.load()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(until - now, kPollSlice));
  }
  return false;
}

}  // namespace vantrel::testing
