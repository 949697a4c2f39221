#include "tests/provider/host/network_namespace.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <system_error>

namespace vantrel::testing {
namespace {

constexpr int kUnavailableStatus = 77;

std::string errorText(int code) { return std::generic_category().message(code); }

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool writeFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, text);
  return ::close(fd) == 0 && ok;
}

// Enters a new network namespace; the reason on failure.
std::optional<std::string> enterNetworkNamespace() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
    // Root of the new user namespace, so that the programs it runs keep their capabilities
    // there.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "cannot map the user into a new user namespace: " + errorText(errno);
    }
    return std::nullopt;
  }
  const int user_error = errno;
  if (::unshare(CLONE_NEWNET) == 0) return std::nullopt;
  return "cannot make a network namespace (with a user namespace: " + errorText(user_error) +
         "; alone: " + errorText(errno) + ")";
}

// Reads `fd` to its end or until `deadline`; false on the deadline.
bool readUntil(int fd, std::chrono::steady_clock::time_point deadline, std::string& text) {
  char buffer[4096];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd poll_fd{fd, POLLIN, 0};
    const int ready = ::poll(&poll_fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    if (ready < 0) return true;  // nothing more to read; the wait for the child decides
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// Waits for `pid` until `deadline`; its wait status, or nullopt on the deadline.
std::optional<int> waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    ::usleep(1000);
  }
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

}  // namespace

NamespaceRun RunInNewNetworkNamespace(const std::function<std::string()>& body,
                                      std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return {NamespaceRun::Outcome::kFailed, "pipe2: " + errorText(errno)};
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return {NamespaceRun::Outcome::kFailed, "fork: " + errorText(errno)};
  }
  if (pid == 0) {
    // A process group of its own, so that the programs it starts die with it.
    ::setpgid(0, 0);
    ::close(pipe_fds[0]);
    if (const auto reason = enterNetworkNamespace()) {
      writeAll(pipe_fds[1], *reason);
      ::_exit(kUnavailableStatus);
    }
    writeAll(pipe_fds[1], body());
    ::_exit(0);
  }
  ::setpgid(pid, pid);  // as the child does, whichever comes first
  ::close(pipe_fds[1]);
  std::string text;
  const bool finished = readUntil(pipe_fds[0], deadline, text);
  ::close(pipe_fds[0]);
  const std::optional<int> status = finished ? waitUntil(pid, deadline) : std::nullopt;
  if (!status) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return {NamespaceRun::Outcome::kFailed, "the child did not finish within " +
                                                std::to_string(limit.count()) +
                                                " ms; it wrote: " + text};
  }
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
    return {NamespaceRun::Outcome::kFinished, text};
  }
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == kUnavailableStatus) {
    return {NamespaceRun::Outcome::kUnavailable, text};
  }
  return {NamespaceRun::Outcome::kFailed,
          "the child ended with " + describeStatus(*status) + "; it wrote: " + text};
}

std::optional<std::string> FindProgram(const std::string& name) {
  std::string directories = "/usr/sbin:/sbin:/usr/bin:/bin";
  if (const char* path = std::getenv("PATH")) directories = std::string(path) + ":" + directories;
  std::size_t start = 0;
  while (start <= directories.size()) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::string RunCommand(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return command + ": pipe2: " + errorText(errno);
  const pid_t pid = ::fork();
  if (pid < 0) return command + ": fork: " + errorText(errno);
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string output;
  char buffer[1024];
  ssize_t got;
  while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return command + ": " + describeStatus(status) + ": " + output;
}

std::vector<std::string> ReportLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) out.push_back(line);
  return out;
}

}  // namespace vantrel::testing
