// Messages to systemd's service manager (the sd_notify protocol) for a unit of Type=notify.
// Outside systemd (NOTIFY_SOCKET unset or empty) every call returns at once and does nothing at
// all. No call ever waits for the service manager: a message it cannot take at once is dropped.
#pragma once

#include <string_view>

#include "service/run_outcome.h"

namespace vantrel {

// True when the process was started by systemd with a notification socket.
bool UnderSystemdNotify();

// READY=1: the configuration is read and the schedule starts. Also counts as a watchdog ping.
void NotifyReady();

// READY=1 with a status saying that nothing is configured, just before the process exits 0:
// for Type=notify, an exit without READY=1 would count as a failure and be restarted.
void NotifyNothingConfigured();

// WATCHDOG=1: the schedule is alive and its runs make progress (service/watchdog.h).
void NotifyWatchdog();

// STATUS=: the status line for the latest run's `outcome` (service/status_line.h).
void NotifyRunStatus(const RunOutcome& outcome);

}  // namespace vantrel
