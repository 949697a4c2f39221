#include "service/program_run.h"

#include <utility>

#include "provider/http/http_exchange.h"
#include "provider/http/public_ip.h"
#include "service/systemd_notifier.h"
#include "service/task.h"

namespace vantrel {

namespace {

// Never destroyed: detached runs may still use it while the process exits.
LastPublicNetworkIp& lastPublicNetworkIp() {
  static LastPublicNetworkIp& memory = *new LastPublicNetworkIp();
  return memory;
}

// Never destroyed, for the same reason.
RunOrder& runOrder() {
  static RunOrder& order = *new RunOrder();
  return order;
}

// Never destroyed, for the same reason. It lives in the process alone: a restart tries the
// record API at once.
RecordApiPause& recordApiPause() {
  static RecordApiPause& pause = *new RecordApiPause();
  return pause;
}

}  // namespace

RunParts ProgramRunParts(std::string login_token, Logger& logger, RunProgress& progress) {
  return RunParts{
      .login_token = std::move(login_token),
      .client = &DefaultHttpClient(),
      .echo_url = PublicIpEchoUrl(),
      .record_api_base = RecordApiBase(),
      .last_public_network_ip = &lastPublicNetworkIp(),
      .run_order = &runOrder(),
      .logger = &logger,
      .record_api_pause = &recordApiPause(),
      .progress = &progress,
      .saw_lookup = nullptr,
      .saw_post = nullptr,
  };
}

void RunAndReport(RunWiring& run, const Config& config) { NotifyRunStatus(run.Run(config)); }

void StartUpdateRun(RunWiring& run, const Config& config) {
  // When no thread can be had this tick starts nothing; the next tick tries again.
  StartDetached([&run, &config] { RunAndReport(run, config); });
}

}  // namespace vantrel
