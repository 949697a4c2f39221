// A loopback TCP port where nothing listens: connecting to it is refused at once. The port is
// bound (without listen) for the object's lifetime, so no other program can take it meanwhile.
// Use it for exchanges that must fail to connect, and to point the proxy variables of a process
// under test at a dead end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::testing {

class ClosedLoopbackPort {
 public:
  // Throws std::runtime_error when no port can be reserved.
  ClosedLoopbackPort();
  ~ClosedLoopbackPort();
  ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
  ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

  std::uint16_t port() const { return port_; }
  // "<scheme>://127.0.0.1:<port><path>"; Url("") suits a proxy variable.
  std::string Url(std::string_view path = "/", std::string_view scheme = "http") const;

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace vantrel::testing
