// The program's update runs: one run with its status line to systemd, and the start of a run as
// a task of its own.
#pragma once

#include "service/updater.h"

namespace vantrel {

// One update run; its outcome goes to systemd as the status line when the process runs under
// systemd.
void RunAndReport(Updater& updater);

// Starts RunAndReport(updater) as a detached task and returns at once. When no task can be
// started the run is skipped. REQUIRES: `updater` outlives every run.
void StartUpdateRun(Updater& updater);

}  // namespace vantrel
