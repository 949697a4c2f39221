#include "tests/fakes/fake_services_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace vantrel::fakes {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Writes all of `text`; false when the reader has gone. The SIGPIPE of a write to a program that
// has ended is held back and discarded, so that it cannot end this process.
bool writeAll(int fd, std::string_view text) {
  sigset_t pipe_signal;
  sigset_t before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  bool written = true;
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0 && errno == EPIPE) {
        const timespec now{};
        sigtimedwait(&pipe_signal, nullptr, &now);
      }
      written = false;
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return written;
}

// The "name=value" words of `line` whose value is a number.
std::map<std::string, long long> numbersOf(const std::string& line) {
  std::map<std::string, long long> numbers;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) continue;
    long long value = 0;
    const char* begin = word.data() + equals + 1;
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error == std::errc() && stop == end) numbers[word.substr(0, equals)] = value;
  }
  return numbers;
}

}  // namespace

FakeServicesProcess::FakeServicesProcess(const std::string& program,
                                         const std::vector<std::string>& args,
                                         milliseconds ready_limit) {
  int to_child[2];
  int from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves the copies open across exec; the originals close with O_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int spawned =
      ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  to_child_ = to_child[1];
  from_child_ = from_child[0];
  if (spawned != 0) {
    pid_ = -1;
    closePipes();
    throw std::runtime_error("cannot start " + program + ": error " + std::to_string(spawned));
  }
  // "ready echo=<port> api=<port> closed=<port>"
  const std::optional<std::string> ready = readLine(ready_limit);
  std::map<std::string, long long> ports;
  if (ready && ready->starts_with("ready ")) ports = numbersOf(*ready);
  const auto port = [&ports](const char* name) -> std::uint16_t {
    const auto found = ports.find(name);
    if (found == ports.end() || found->second <= 0 || found->second > 65535) return 0;
    return static_cast<std::uint16_t>(found->second);
  };
  echo_port_ = port("echo");
  api_port_ = port("api");
  closed_port_ = port("closed");
  if (echo_port_ == 0 || api_port_ == 0 || closed_port_ == 0) {
    Kill();
    throw std::runtime_error("the fakes did not start: " + ready.value_or("(no ready line)"));
  }
}

FakeServicesProcess::~FakeServicesProcess() { Stop(); }

std::optional<std::string> FakeServicesProcess::readLine(milliseconds limit) {
  if (from_child_ < 0) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + limit;
  std::string line;
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd entry{from_child_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char c;
    const ssize_t n = ::read(from_child_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return std::nullopt;
    if (c == '\n') return line;
    line.push_back(c);
  }
}

std::optional<std::string> FakeServicesProcess::Command(const std::string& line,
                                                        milliseconds limit) {
  if (to_child_ < 0 || !writeAll(to_child_, line + "\n")) return std::nullopt;
  return readLine(limit);
}

std::map<std::string, long long> FakeServicesProcess::Stats() {
  const std::optional<std::string> answer = Command("stats");
  return answer ? numbersOf(*answer) : std::map<std::string, long long>{};
}

void FakeServicesProcess::closePipes() {
  if (to_child_ >= 0) ::close(to_child_);
  if (from_child_ >= 0) ::close(from_child_);
  to_child_ = -1;
  from_child_ = -1;
}

void FakeServicesProcess::Stop(milliseconds limit) {
  if (pid_ < 0) return;
  if (to_child_ >= 0) writeAll(to_child_, "quit\n");
  closePipes();
  const Clock::time_point deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
  Kill();
}

void FakeServicesProcess::Kill() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  closePipes();
}

}  // namespace vantrel::fakes
