/*
 * Runs a Python script as a child process and talks to it over loopback. The constructor spawns it
 * and reads its port from the first line it prints into a pipe; on failure it fills `start_error_`
 * and leaves `port_` at 0, which ready() and get() test. Calls() and Count() parse the JSON that
 * get() fetches. The destructor's stop() ends the child and closes the pipe, also after a start
 * that failed halfway.
 */
#include "tests/testing/fake_tencentcloud_api.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>

extern char** environ;

namespace vantrel::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kWaitLimit{10};

// Never negative, because poll takes a negative timeout as "wait forever"; 0 makes it return at
// once. Callers fix the deadline once, so retries do not extend the wait.
int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

std::vector<std::string> arguments(const FakeTencentCloudApi::Options& options) {
  std::vector<std::string> args = {
      VANTREL_PYTHON3, VANTREL_TENCENTCLOUD_FAKE, "--secret-id", options.secret_id,
      "--secret-key",  options.secret_key,        "--lifetime",  "600"};
  for (const FakeTencentCloudApi::Record& r : options.records) {
    args.push_back("--record");
    args.push_back(r.domain + "," + r.name + "," + r.value + "," + r.type + "," + r.line + "," +
                   r.line_id);
  }
  for (const FakeTencentCloudApi::Failure& f : options.failures) {
    args.push_back("--fail");
    // Gives, for example, "example.com=malformed@ModifyDynamicDNS"; without an action the text
    // ends after the code.
    args.push_back(f.domain + "=" + f.code + (f.action.empty() ? "" : "@" + f.action));
  }
  return args;
}

}  // namespace

FakeTencentCloudApi::FakeTencentCloudApi(const Options& options) {
  int out[2];
  // Close-on-exec on both ends leaves the child only the copy made on its standard output, as dup2
  // does not pass the flag on.
  if (pipe2(out, O_CLOEXEC) != 0) {
    start_error_ = "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::vector<std::string> args = arguments(options);
  std::vector<char*> argv;
  // The pointers lead into `args`, which must stay unchanged until the spawn is done.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Returns the error number instead of setting errno, and takes argv[0] as a path without
  // searching PATH.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end, the read below would never see end of file if the child
  // died early.
  close(out[1]);
  // Stored before the check, so that stop() closes it after a failed spawn too.
  out_fd_ = out[0];
  if (spawned != 0) {
    start_error_ =
        std::string("cannot start ") + VANTREL_PYTHON3 + ": errno " + std::to_string(spawned);
    return;
  }
  pid_ = pid;

  // The first line: "ready <port>".
  const Clock::time_point deadline = Clock::now() + kWaitLimit;
  std::string line;
  // The line may arrive in pieces, so reading goes on until its newline.
  while (line.find('\n') == std::string::npos) {
    pollfd fd{out_fd_, POLLIN, 0};
    const int ready = poll(&fd, 1, millisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      start_error_ = "the fake was not ready within 10 s";
      return;
    }
    char buffer[256];
    const ssize_t n = read(out_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      start_error_ = "the fake ended before it was ready (see its standard error above)";
      return;
    }
    line.append(buffer, static_cast<std::size_t>(n));
  }
  // "ready PORT": read without exceptions, so a garbled line is reported, not thrown.
  unsigned port = 0;
  // `rfind` at position 0 is a prefix test, and 6 is that prefix's length. "ready 40123\n" gives
  // 40123, as the parse stops at the newline.
  const bool says_ready =
      line.rfind("ready ", 0) == 0 &&
      std::from_chars(line.data() + 6, line.data() + line.size(), port).ec == std::errc();
  // Checked before the narrowing cast, where 70000 would wrap to 4464.
  if (!says_ready || port == 0 || port > 65535) {
    start_error_ = "the fake said \"" + line.substr(0, line.find('\n')) + "\"";
    return;
  }
  port_ = static_cast<std::uint16_t>(port);
}

FakeTencentCloudApi::~FakeTencentCloudApi() { stop(); }

void FakeTencentCloudApi::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const Clock::time_point deadline = Clock::now() + kWaitLimit;
    int status = 0;
    // With WNOHANG, 0 means the child still runs; its pid means it has ended and been reaped.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        // SIGKILL cannot be caught or ignored, so the blocking wait after it comes to an end.
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Resetting this and `out_fd_` makes a second call do nothing.
    pid_ = -1;
  }
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
}

std::string FakeTencentCloudApi::Origin() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string FakeTencentCloudApi::get(std::string_view path) const {
  if (!ready()) return {};
  // Non-blocking, so connecting, sending and receiving all wait in poll under one deadline.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const Clock::time_point deadline = Clock::now() + kWaitLimit;
  // HTTP/1.0 without keep-alive lets the end of the stream mark the end of the reply.
  std::string request = "GET " + std::string(path) + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  std::string reply;
  // EINPROGRESS is the usual result here; a connection that then fails shows up as an error from
  // send.
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
            errno == EINPROGRESS;
  std::size_t sent = 0;
  while (ok) {
    pollfd p{fd, static_cast<short>(sent < request.size() ? POLLOUT : POLLIN), 0};
    const int ready = poll(&p, 1, millisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ok = false;
      break;
    }
    if (sent < request.size()) {
      // MSG_NOSIGNAL turns a closed connection into an EPIPE error instead of a SIGPIPE that would
      // end the test.
      const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EINTR) ok = false;
      if (n > 0) sent += static_cast<std::size_t>(n);
      continue;
    }
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) break;
    if (n < 0 && errno != EAGAIN && errno != EINTR) ok = false;
    if (n > 0) reply.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  const std::size_t body = reply.find("\r\n\r\n");
  if (!ok || reply.rfind("HTTP/1.1 200 ", 0) != 0 || body == std::string::npos) return {};
  return reply.substr(body + 4);
}

std::vector<FakeTencentCloudApi::Call> FakeTencentCloudApi::Calls() const {
  // The `false` makes bad JSON a discarded value rather than an exception. An empty reply
  // therefore gives an empty list, the same as no calls; Count() tells the two apart with -1.
  const nlohmann::json calls = nlohmann::json::parse(get("/calls"), nullptr, false);
  std::vector<Call> result;
  if (!calls.is_array()) return result;
  for (const nlohmann::json& c : calls) {
    result.push_back({.action = c.value("action", ""),
                      .host = c.value("host", ""),
                      .domain = c.value("domain", ""),
                      .code = c.value("code", ""),
                      .body = c.value("body", "")});
  }
  return result;
}

int FakeTencentCloudApi::Count(std::string_view action) const {
  const nlohmann::json counts = nlohmann::json::parse(get("/count"), nullptr, false);
  const auto found = counts.is_object() ? counts.find(action) : counts.end();
  // An action absent from the object also gives -1, not 0.
  if (!counts.is_object() || found == counts.end() || !found->is_number_integer()) return -1;
  return found->get<int>();
}

}  // namespace vantrel::testing
