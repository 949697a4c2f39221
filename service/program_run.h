// The program's update runs: one run with its status line to systemd, and the start of a run as
// a task of its own.
#pragma once

#include "service/systemd_notifier.h"
#include "service/updater.h"

namespace vantrel {

// One update run; its outcome goes to systemd as the status line through `notifier`.
void RunAndReport(Updater& updater, SystemdNotifier& notifier);

// Starts RunAndReport(updater, notifier) as a detached task and returns at once. When no task
// can be started the run is skipped. REQUIRES: both outlive every run.
void StartUpdateRun(Updater& updater, SystemdNotifier& notifier);

}  // namespace vantrel
