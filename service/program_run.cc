#include "service/program_run.h"

#include "service/task.h"

namespace vantrel {

void RunAndReport(Updater& updater, Heartbeat& heartbeat, SystemdNotifier& notifier) {
  const RunOutcome outcome = updater.Run();
  notifier.RunStatus(outcome, heartbeat.AfterRun(outcome));
}

void StartUpdateRun(Updater& updater, Heartbeat& heartbeat, SystemdNotifier& notifier) {
  // When no thread can be had this tick starts nothing; the next tick tries again.
  StartDetached([&updater, &heartbeat, &notifier] { RunAndReport(updater, heartbeat, notifier); });
}

}  // namespace vantrel
