// The program's update runs: one run with its status line to systemd, and the start of a run as
// a task of its own.
#pragma once

#include "service/heartbeat.h"
#include "service/systemd_notifier.h"
#include "service/updater.h"

namespace vantrel {

// One update run; then the heartbeat it calls for, and its outcome (with the heartbeat's note)
// to systemd as the status line through `notifier`.
void RunAndReport(Updater& updater, Heartbeat& heartbeat, SystemdNotifier& notifier);

// Starts RunAndReport(updater, heartbeat, notifier) as a detached task and returns at once. When
// no task can be started the run is skipped. REQUIRES: all three outlive every run.
void StartUpdateRun(Updater& updater, Heartbeat& heartbeat, SystemdNotifier& notifier);

}  // namespace vantrel
