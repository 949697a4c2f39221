// Messages to systemd's service manager (the sd_notify protocol) for a unit of Type=notify.
// Outside systemd (NOTIFY_SOCKET unset or empty) every call returns at once and does nothing at
// all. No call ever waits for the service manager: a message it cannot take at once is dropped.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "service/run_outcome.h"
#include "service/status_line.h"

namespace vantrel {

// The program has one, made in main. All members are safe to call from several threads at once.
class SystemdNotifier {
 public:
  // Reads NOTIFY_SOCKET now; later changes of the environment are not seen. `retry` is the run
  // period that status lines name.
  explicit SystemdNotifier(std::chrono::seconds retry);

  // True when the process was started by systemd with a notification socket.
  bool Active() const { return !socket_.empty(); }

  // READY=1: the configuration is read and the schedule starts. Also counts as a watchdog ping.
  void Ready();

  // READY=1 with a status saying that nothing is configured, just before the process exits 0:
  // for Type=notify, an exit without READY=1 would count as a failure and be restarted.
  void NothingConfigured();

  // WATCHDOG=1: the schedule is alive and its runs make progress (service/watchdog.h).
  void Watchdog();

  // STATUS=: the status line for the latest run's `outcome` (service/status_line.h), with
  // `note` after "; " when there is one (a heartbeat not delivered, service/heartbeat.h).
  void RunStatus(const RunOutcome& outcome, const std::string& note = {});

 private:
  void send(const std::string& state) const;

  std::string socket_;  // NOTIFY_SOCKET when usable; empty outside systemd
  // Overlapping runs: the line that systemd keeps is the one built last.
  std::mutex status_mutex_;
  StatusTracker tracker_;  // guarded by status_mutex_
};

}  // namespace vantrel
