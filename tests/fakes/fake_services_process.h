// The fakes program (fake_services, tests/fakes/fake_services_main.cc) as a child process, for a
// program that keeps the fakes' threads and memory out of its own figures (the soak): started
// with the program's options, ready once it has printed its ready line, driven through its
// control commands, and stopped when the object goes away. Every wait is bounded.
//
// Used from one thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::fakes {

class FakeServicesProcess {
 public:
  // Starts `program` with `args` and waits at most `ready_limit` for its ready line; throws
  // std::runtime_error, with what came instead, when it does not come. The program's standard
  // error is this process's.
  FakeServicesProcess(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds ready_limit = std::chrono::seconds(10));
  ~FakeServicesProcess();  // Stop()
  FakeServicesProcess(const FakeServicesProcess&) = delete;
  FakeServicesProcess& operator=(const FakeServicesProcess&) = delete;

  // The ports of the ready line: the echo, the record API, and a loopback port reserved with
  // nothing listening (for proxy variables that must lead nowhere).
  std::uint16_t echo_port() const { return echo_port_; }
  std::uint16_t api_port() const { return api_port_; }
  std::uint16_t closed_port() const { return closed_port_; }

  // One control command (see ServeControl in tests/fakes/fake_services.h); its answer, or
  // nothing when none came within `limit`.
  std::optional<std::string> Command(const std::string& line,
                                     std::chrono::milliseconds limit = std::chrono::seconds(10));

  // The counters of the answer to "stats" by name; empty when no answer came.
  std::map<std::string, long long> Stats();

  // Sends "quit" and waits at most `limit` for the program to end (it ends its hanging
  // connections within a poll slice); kills it after that. Does nothing the second time.
  void Stop(std::chrono::milliseconds limit = std::chrono::seconds(5));

  // Kills the program at once, for a caller that cannot wait.
  void Kill();

 private:
  std::optional<std::string> readLine(std::chrono::milliseconds limit);
  void closePipes();

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::uint16_t echo_port_ = 0;
  std::uint16_t api_port_ = 0;
  std::uint16_t closed_port_ = 0;
};

}  // namespace vantrel::fakes
