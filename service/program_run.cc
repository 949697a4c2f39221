#include "service/program_run.h"

#include "service/systemd_notifier.h"
#include "service/task.h"

namespace vantrel {

void RunAndReport(Updater& updater) { NotifyRunStatus(updater.Run()); }

void StartUpdateRun(Updater& updater) {
  // When no thread can be had this tick starts nothing; the next tick tries again.
  StartDetached([&updater] { RunAndReport(updater); });
}

}  // namespace vantrel
