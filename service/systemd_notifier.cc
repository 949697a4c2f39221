#include "service/systemd_notifier.h"

#include <systemd/sd-daemon.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

#include "service/status_line.h"
#include "service/ticker.h"

namespace vantrel {

namespace {

void notify(const std::string& state) {
  // A lost message is harmless (the next run sends a fresh status, the next tick a fresh
  // ping); nothing about it is worth a log line.
  (void)sd_notify(/*unset_environment=*/0, state.c_str());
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
