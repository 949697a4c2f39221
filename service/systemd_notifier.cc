#include "service/systemd_notifier.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service/status_line.h"
#include "support/printable.h"

namespace vantrel {

namespace {

// The socket's name as NOTIFY_SOCKET gives it (a path, or "@" for the abstract namespace), or
// empty when there is none that fits an address.
std::string notifySocket() {
  const char* name = std::getenv("NOTIFY_SOCKET");
  if (name == nullptr || (name[0] != '/' && name[0] != '@')) return {};
  const std::size_t length = std::strlen(name);
  if (length < 2 || length >= sizeof(sockaddr_un::sun_path)) return {};
  return name;
}

}  // namespace

SystemdNotifier::SystemdNotifier(std::chrono::seconds retry)
    : socket_(notifySocket()), tracker_(retry) {}

// One datagram, sent without waiting: libsystemd's sd_notify sends on a blocking socket, and a
// service manager that reads slowly would then stall the schedule that sends the pings. A
// message that cannot go at once is dropped; that is harmless (the next run sends a fresh
// status, the next tick a fresh ping), and nothing about it is worth a log line.
void SystemdNotifier::send(const std::string& state) const {
  if (!Active()) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_.data(), socket_.size());
  if (socket_[0] == '@') address.sun_path[0] = '\0';
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  (void)sendto(fd, state.data(), state.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&address),
               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_.size()));
  close(fd);
}

void SystemdNotifier::Ready() { send("READY=1\nWATCHDOG=1"); }

void SystemdNotifier::NothingConfigured() {
  send("READY=1\nSTATUS=nothing configured: no login or no records");
}

void SystemdNotifier::Watchdog() { send("WATCHDOG=1"); }

void SystemdNotifier::RunStatus(const RunOutcome& outcome, const std::string& note) {
  if (!Active()) return;
  std::lock_guard<std::mutex> lock(status_mutex_);
  std::string line = tracker_.Line(outcome, std::chrono::system_clock::now());
  if (line.empty()) return;
  // The note too stays within the bound that every status line keeps.
  if (!note.empty()) line = PrintableText(line + "; " + note, kMaxStatusText);
  send("STATUS=" + line);
}

}  // namespace vantrel
