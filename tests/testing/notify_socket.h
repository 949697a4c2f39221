// A notification socket like systemd's (NOTIFY_SOCKET): a datagram socket bound to a path in a
// temporary directory, for tests of what a process tells its service manager.
#pragma once

#include <chrono>
#include <string>

#include "tests/testing/temp_dir.h"

namespace vantrel::testing {

class NotifySocket {
 public:
  NotifySocket();
  ~NotifySocket();
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  // The value for NOTIFY_SOCKET.
  const std::string& path() const { return path_; }

  // The next message, or "(none)" when none came within `timeout`.
  std::string Receive(std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  TempDir dir_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace vantrel::testing
