// The program's update runs: the process-wide parts they are built from, one run with its
// status line to systemd, and the start of a run as a task of its own.
#pragma once

#include <string>

#include "config/config.h"
#include "service/run_wiring.h"

namespace vantrel {

// The parts of the program's runs: the process-wide HTTP client, address memory and run order,
// the compiled-in echo service and record API, and the program's `logger` and `progress`.
// REQUIRES: InitHttp has run; `logger` and `progress` live until the process ends.
RunParts ProgramRunParts(std::string login_token, Logger& logger, RunProgress& progress);

// One update run; its outcome goes to systemd as the status line when the process runs under
// systemd.
void RunAndReport(RunWiring& run, const Config& config);

// Starts RunAndReport(run, config) as a detached task and returns at once. When no
// task can be started the run is skipped. REQUIRES: both objects outlive every run.
void StartUpdateRun(RunWiring& run, const Config& config);

}  // namespace vantrel
