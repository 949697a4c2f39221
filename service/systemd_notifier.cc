#include "service/systemd_notifier.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "service/schedule.h"
#include "service/status_line.h"

namespace vantrel {

namespace {

// One datagram to the socket named by NOTIFY_SOCKET (a path, or "@" for the abstract
// namespace), sent without waiting: libsystemd's sd_notify sends on a blocking socket, and a
// service manager that reads slowly would then stall the schedule that sends the pings. A
// message that cannot go at once is dropped; that is harmless (the next run sends a fresh
// status, the next tick a fresh ping), and nothing about it is worth a log line.
void notify(const std::string& state) {
  const char* name = std::getenv("NOTIFY_SOCKET");
  if (name == nullptr || (name[0] != '/' && name[0] != '@')) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(name);
  if (length < 2 || length >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, name, length);
  if (name[0] == '@') address.sun_path[0] = '\0';
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  (void)sendto(fd, state.data(), state.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&address),
               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length));
  close(fd);
}

// Never destroyed: detached runs may report while the process exits.
StatusTracker& statusTracker() {
  static StatusTracker& tracker =
      *new StatusTracker(std::chrono::duration_cast<std::chrono::seconds>(kRunPeriod));
  return tracker;
}

}  // namespace

bool UnderSystemdNotify() {
  // Read once: nothing in the process changes the environment.
  static const bool under = [] {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    return socket != nullptr && *socket != '\0';
  }();
  return under;
}

void NotifyReady() {
  if (UnderSystemdNotify()) notify("READY=1\nWATCHDOG=1");
}

void NotifyNothingConfigured() {
  if (UnderSystemdNotify()) notify("READY=1\nSTATUS=nothing configured: no login or no records");
}

void NotifyWatchdog() {
  if (UnderSystemdNotify()) notify("WATCHDOG=1");
}

void NotifyRunStatus(const RunOutcome& outcome) {
  if (!UnderSystemdNotify()) return;
  // Overlapping runs: the line that systemd keeps is the one built last.
  static std::mutex& mutex = *new std::mutex();
  std::lock_guard<std::mutex> lock(mutex);
  const std::string line = statusTracker().Line(outcome, std::chrono::system_clock::now());
  if (!line.empty()) notify("STATUS=" + line);
}

}  // namespace vantrel
