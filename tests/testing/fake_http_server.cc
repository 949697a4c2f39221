/*
 * Runs a small HTTP server inside the test process. An acceptor thread polls the listening socket
 * and starts a thread per connection, which loops through reading a request, recording it,
 * choosing a reply and sending it. Bytes read beyond one request stay in that thread's buffer for
 * the next. The test's thread and the server threads share the reply queue, handler, request log
 * and connection count under `mutex_`, while `stop_` tells the threads to end. Shutdown has a
 * fixed order: set the flag, join the acceptor, join the connection threads, close the listening
 * socket.
 */
#include "tests/testing/fake_http_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tests/testing/loopback_connection.h"

namespace vantrel::testing {
namespace {

// Bounds the search for the end of the head, not the body. It is tested before each read, so the
// buffer can pass it by what one read adds.
constexpr std::size_t kMaxHead = 64 * 1024;

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds only A to Z, so the result does not depend on the process locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    // A status without an entry still gets a phrase, so a test can script any number.
    default:
      return "Scripted";
  }
}

// Parses the head (request line and headers, without the blank line). False when malformed.
bool parseHead(std::string_view head, RecordedRequest& request) {
  // Without a line break `end` is npos, `substr` takes the whole head, and the loop below is
  // skipped: a request without headers is valid.
  std::size_t end = head.find("\r\n");
  const std::string_view line = head.substr(0, end);
  // Splits at the first and the last space, so "GET /a b HTTP/1.1" gives the target "/a b". With a
  // single space both searches meet at the same place and the line is rejected.
  const std::size_t first = line.find(' ');
  const std::size_t second = line.rfind(' ');
  if (first == std::string_view::npos || second == first) return false;
  request.method = line.substr(0, first);
  request.target = line.substr(first + 1, second - first - 1);
  request.version = line.substr(second + 1);
  // `end` is relative to what is left of `head`. For "GET / HTTP/1.1\r\nHost: x" it is 14, so 16
  // bytes go and "Host: x" remains; the next search finds no break, which makes this field the
  // last one.
  while (end != std::string_view::npos) {
    head.remove_prefix(end + 2);
    end = head.find("\r\n");
    const std::string_view field = head.substr(0, end);
    const std::size_t colon = field.find(':');
    // One line without a colon fails the whole request, though the fields before it are already in
    // `request`.
    if (colon == std::string_view::npos) return false;
    request.headers.emplace_back(field.substr(0, colon), trimmed(field.substr(colon + 1)));
  }
  return true;
}

// Reads one request from `connection`; `buffer` carries bytes already read past the previous
// request. False when the connection ends or breaks first.
bool readRequest(LoopbackConnection& connection, std::string& buffer, RecordedRequest& request) {
  std::size_t head_end;
  // A read may end anywhere, even inside the blank line, so the whole buffer is searched again
  // after each one. On later requests the buffer may already hold a full head and nothing is read.
  while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (buffer.size() > kMaxHead || !connection.Read(buffer)) return false;
  }
  if (!parseHead(std::string_view(buffer).substr(0, head_end), request)) return false;
  std::size_t length = 0;
  // Without the header `length` stays 0 and the request has no body. The number must fill the
  // whole value: "12x", "-1" and an empty value all end the connection.
  if (const auto value = request.Header("Content-Length")) {
    const auto [ptr, error] = std::from_chars(value->data(), value->data() + value->size(), length);
    if (error != std::errc() || ptr != value->data() + value->size()) return false;
  }
  // The 4 skips the blank line's "\r\n\r\n", which `head_end` points at.
  const std::size_t body_start = head_end + 4;
  while (buffer.size() < body_start + length) {
    if (!connection.Read(buffer)) return false;
  }
  request.body = buffer.substr(body_start, length);
  // Removes just this request. With a head ending at 40 and a length of 5, the body starts at 44
  // and 49 bytes go; whatever follows is the start of the next request.
  buffer.erase(0, body_start + length);
  return true;
}

std::string headOf(const ScriptedReply& reply) {
  std::string head =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  if (!reply.omit_content_length) {
    // Counts the whole body in every mode, which is how a client can tell that a kCloseEarly
    // answer was cut short.
    head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  if (reply.close_connection) head += "Connection: close\r\n";
  return head + "\r\n";
}

// Sends `reply`. False when the connection is to be closed afterwards.
bool answer(LoopbackConnection& connection, const ScriptedReply& reply) {
  // The delay comes before the mode is looked at, so it applies to all of them. A wait that fails
  // ends the connection unanswered.
  if (!connection.Sleep(reply.delay)) return false;
  switch (reply.mode) {
    case ScriptedReply::Mode::kHang:
      connection.WaitForPeerClose();
      return false;
    case ScriptedReply::Mode::kComplete:
      if (!connection.WriteAll(headOf(reply) + reply.body)) return false;
      break;
    case ScriptedReply::Mode::kTrickle: {
      if (!connection.WriteAll(headOf(reply))) return false;
      // A chunk of 0 would never advance the loop below, so it counts as 1.
      const std::size_t chunk = std::max<std::size_t>(reply.trickle_chunk, 1);
      // Waits before each piece, the first included. A body of 5 bytes with a chunk of 2 goes out
      // as 2, 2 and 1, because `substr` clips the last piece.
      for (std::size_t sent = 0; sent < reply.body.size(); sent += chunk) {
        if (!connection.Sleep(reply.trickle_interval)) return false;
        if (!connection.WriteAll(std::string_view(reply.body).substr(sent, chunk))) return false;
      }
      break;
    }
    case ScriptedReply::Mode::kCloseEarly:
      // With the body "hello" and `close_after` 2, the head announces 5 bytes and "he" follows; a
      // value past the end sends the whole body. The result of the write is ignored because the
      // connection closes either way.
      connection.WriteAll(headOf(reply) + reply.body.substr(0, reply.close_after));
      connection.Close();
      return false;
  }
  // Reached only after a full kComplete or kTrickle answer, the two modes that can keep the
  // connection alive.
  return !reply.close_connection;
}

}  // namespace

// Returns a copy, so the value stays valid after the request is gone.
std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringAsciiCase(key, name)) return value;
  }
  return std::nullopt;
}

ScriptedReply ScriptedReply::Text(int status, std::string body) {
  ScriptedReply reply;
  reply.status = status;
  reply.headers.emplace_back("Content-Type", "text/plain");
  reply.body = std::move(body);
  return reply;
}

ScriptedReply ScriptedReply::Redirect(int status, std::string location) {
  ScriptedReply reply = RedirectWithoutLocation(status);
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

ScriptedReply ScriptedReply::RedirectWithoutLocation(int status) {
  ScriptedReply reply;
  reply.status = status;
  reply.body = "redirect body";
  return reply;
}

ScriptedReply ScriptedReply::Hang() {
  ScriptedReply reply;
  reply.mode = Mode::kHang;
  return reply;
}

ScriptedReply ScriptedReply::Trickle(std::string body, std::chrono::milliseconds interval,
                                     std::size_t chunk) {
  // Starts from Text, so the reply has status 200 and a text/plain type; only the way it is sent
  // differs.
  ScriptedReply reply = Text(200, std::move(body));
  reply.mode = Mode::kTrickle;
  reply.trickle_interval = interval;
  reply.trickle_chunk = chunk;
  return reply;
}

ScriptedReply ScriptedReply::CloseEarly(std::string body, std::size_t bytes_sent) {
  ScriptedReply reply = Text(200, std::move(body));
  reply.mode = Mode::kCloseEarly;
  reply.close_after = bytes_sent;
  return reply;
}

// Callable only on a temporary or moved reply, for chains such as Text(...).WithHeader(...). The
// result refers to that same object, so store it in a ScriptedReply value, not in a reference that
// outlives the statement.
ScriptedReply&& ScriptedReply::WithHeader(std::string name, std::string value) && {
  headers.emplace_back(std::move(name), std::move(value));
  return std::move(*this);
}

ScriptedReply&& ScriptedReply::WithDelay(std::chrono::milliseconds wait) && {
  delay = wait;
  return std::move(*this);
}

namespace {

// A socket address for `text` (IPv4, or IPv6 when it holds a ':') and `port`; false when `text`
// is no address.
bool socketAddress(const std::string& text, std::uint16_t port, sockaddr_storage& address,
                   socklen_t& length) {
  // Clears the fields that are not set below, such as the IPv6 scope.
  address = {};
  if (text.find(':') == std::string::npos) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    length = sizeof v4;
    // inet_pton accepts numeric addresses only, so a name such as "localhost" gives false and is
    // not looked up.
    return ::inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1;
  }
  auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(port);
  length = sizeof v6;
  return ::inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1;
}

std::uint16_t portOf(const sockaddr_storage& address) {
  return ntohs(address.ss_family == AF_INET6
                   ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                   : reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// A socket bound to `address`:`port`, or -1 with errno set.
int boundSocket(const std::string& address, std::uint16_t port) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (!socketAddress(address, port, storage, length)) {
    // inet_pton leaves errno alone for malformed text, and callers report the failure through
    // errno.
    errno = EINVAL;
    return -1;
  }
  // Non-blocking, so that accepting cannot stall when a client vanishes between poll and accept4.
  // Close-on-exec keeps the socket out of programs the test starts.
  const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // [::1] alone, never IPv4 clients through a mapped address.
  if (storage.ss_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    // close may overwrite errno, so the reason bind failed is kept across it.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// "[host]" for an IPv6 address, the host itself otherwise. Appended piece by piece: GCC 12's
// -Wrestrict misjudges the inlined operator+(const char*, std::string&&) in Release builds.
std::string urlHost(std::string_view host) {
  // "::1" becomes "[::1]"; "localhost" and an already bracketed "[::1]" pass unchanged.
  if (host.find(':') == std::string_view::npos || host.starts_with('[')) return std::string(host);
  std::string bracketed(1, '[');
  bracketed += host;
  bracketed += ']';
  return bracketed;
}

}  // namespace

std::optional<std::string> Ipv6LoopbackUnavailable() {
  // Probes with the same call the server's constructor uses; port 0 lets the kernel pick a free
  // one, so a port in use cannot cause the failure.
  const int fd = boundSocket("::1", 0);
  if (fd < 0) return "cannot bind a socket to [::1]: " + std::string(std::strerror(errno));
  ::close(fd);
  return std::nullopt;
}

FakeHttpServer::FakeHttpServer(Options options) : options_(std::move(options)) {
  if (options_.tls) tls_context_ = NewTestServerContext();
  listen_fd_ = boundSocket(options_.address, options_.port);
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // getsockname is needed because port 0 in the options leaves the choice to the kernel. The &&
  // and || order stops at the first failing call, so errno belongs to it.
  if (listen_fd_ < 0 || ::listen(listen_fd_, 64) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string reason = std::strerror(errno);
    // The destructor does not run when a constructor throws, so the socket has to be closed here.
    if (listen_fd_ >= 0) ::close(listen_fd_);
    throw std::runtime_error("fake server: cannot listen on " + urlHost(options_.address) + ":" +
                             std::to_string(options_.port) + ": " + reason);
  }
  port_ = portOf(address);
  // Started last: the thread uses the socket and the TLS context without a lock, so both must be
  // set before it runs.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

FakeHttpServer::~FakeHttpServer() {
  stop_.store(true);
  acceptor_.join();
  // The acceptor has ended, so no thread is added any more.
  for (std::thread& thread : connection_threads_) thread.join();
  ::close(listen_fd_);
}

std::string FakeHttpServer::Url(std::string_view path, std::string_view host) const {
  // `path` is appended as it stands, so it needs its own leading slash; an empty one gives the
  // bare origin.
  return std::string(options_.tls ? "https://" : "http://") +
         urlHost(host.empty() ? std::string_view(options_.address) : host) + ":" +
         std::to_string(port_) + std::string(path);
}

void FakeHttpServer::Enqueue(ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(reply));
}

void FakeHttpServer::SetHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<RecordedRequest> FakeHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t FakeHttpServer::RequestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool FakeHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Counts from the server's start, not from this call. Requests are logged before they are
  // answered, so this can return true while the client still waits for its reply.
  return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::size_t FakeHttpServer::ConnectionCount() const {
  std::lock_guard lock(mutex_);
  // Counted on accept, so connections whose TLS handshake later fails are included.
  return connections_;
}

// Read after each answer, so open connections pick up a new value at their next answer; a wait
// already under way keeps the old one.
void FakeHttpServer::SetIdleClose(std::chrono::milliseconds idle) { idle_close_.store(idle); }

void FakeHttpServer::acceptLoop() {
  // OpenSSL writes to its socket with write(), which raises SIGPIPE when the client has gone.
  // Blocked here, in the thread every connection thread is started from, a write to a closed
  // connection fails with EPIPE instead of ending the test process.
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
  while (!stop_.load()) {
    pollfd entry{listen_fd_, POLLIN, 0};
    // The time limit bounds how long a set `stop_` goes unnoticed. Timeouts and errors such as
    // EINTR both lead back to that check.
    if (::poll(&entry, 1, static_cast<int>(kPollSlice.count())) <= 0) continue;
    // On Linux an accepted socket does not inherit the listener's flags, so they are asked for
    // again.
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard lock(mutex_);
      ++connections_;
    }
    std::lock_guard lock(threads_mutex_);
    // Finished threads stay in the list until the destructor joins them.
    connection_threads_.emplace_back([this, fd] { serve(fd); });
  }
}

ScriptedReply FakeHttpServer::replyFor(const RecordedRequest& request) {
  Handler handler;
  {
    // Held only to take a queued reply or copy the handler. The handler then runs without
    // `mutex_`, so it may call Requests() or Enqueue() without a deadlock.
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) {
      ScriptedReply reply = std::move(queue_.front());
      queue_.pop_front();
      return reply;
    }
    handler = handler_;
  }
  if (!handler) return ScriptedReply::Text(500, "no scripted reply");
  // Held for the whole call. A handler must not wait for another request that also needs the
  // handler, as that one would block here; queued replies do not take this lock.
  std::lock_guard lock(handler_mutex_);
  return handler(request);
}

void FakeHttpServer::serve(int fd) {
  LoopbackConnection connection(fd, tls_context_.get(), stop_);
  if (!connection.Handshake()) return;
  std::string buffer;
  while (true) {
    // Fresh for each round, because parseHead appends to the headers.
    RecordedRequest request;
    if (!readRequest(connection, buffer, request)) return;
    const bool client_closes =
        equalsIgnoringAsciiCase(request.Header("Connection").value_or(""), "close");
    {
      // Logged before a reply is chosen, so requests that are left hanging or cut off show up too.
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    arrived_.notify_all();
    const ScriptedReply reply = replyFor(request);
    // The reply is sent in full before a client's "Connection: close" takes effect.
    if (!answer(connection, reply) || client_closes) return;
    const std::chrono::milliseconds idle = idle_close_.load();
    // A non-empty buffer means the next request has already begun, and waiting on the socket could
    // miss it. An `idle` of 0 skips the wait.
    if (idle.count() > 0 && buffer.empty() && !connection.WaitForInput(idle)) {
      connection.Close();
      return;
    }
  }
}

}  // namespace vantrel::testing
