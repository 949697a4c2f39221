#include "service/program_run.h"

#include "service/task.h"

namespace vantrel {

void RunAndReport(Updater& updater, SystemdNotifier& notifier) {
  notifier.RunStatus(updater.Run());
}

void StartUpdateRun(Updater& updater, SystemdNotifier& notifier) {
  // When no thread can be had this tick starts nothing; the next tick tries again.
  StartDetached([&updater, &notifier] { RunAndReport(updater, notifier); });
}

}  // namespace vantrel
