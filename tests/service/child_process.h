// The built program run as a child process with its standard output and error captured.
// Every wait is bounded; a child still running when the object goes away is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vantrel::testing {

class ChildProcess {
 public:
  // Starts `argv[0]` with `argv` and the environment `env` ("NAME=value" entries), standard
  // input from /dev/null and SIGPIPE at its default action, whatever this process does with it.
  // With `readers_gone`, standard output and error are pipes whose read ends are already
  // closed, so every write to them fails with EPIPE (or SIGPIPE), and nothing is captured.
  // Check started() afterwards.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               bool readers_gone = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Collects output for `duration`, or less when both streams end.
  void ReadFor(std::chrono::milliseconds duration);

  // True while the child has not ended.
  bool Running();

  void Signal(int signal);

  // Collects output until both streams end and the child has ended, for at most `timeout`.
  // Returns false when the child is still running then.
  bool WaitForExit(std::chrono::milliseconds timeout);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  // The wait status, valid once the child has ended.
  int status() const { return status_; }

 private:
  void readUntil(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string out_;
  std::string err_;
};

// The current environment with HTTP_PROXY, HTTPS_PROXY, http_proxy and https_proxy set to
// `proxy` and the other proxy variables (ALL_PROXY, NO_PROXY, ...) removed.
std::vector<std::string> EnvironmentWithProxy(const std::string& proxy);

}  // namespace vantrel::testing
