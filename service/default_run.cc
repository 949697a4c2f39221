// The update run wired to the process-wide address memory, logger and echo lookup.
#include "provider/http_exchange.h"
#include "service/systemd_notifier.h"
#include "service/task.h"
#include "service/update_run.h"

namespace vantrel {

namespace {

// Never destroyed: detached runs may still use it while the process exits.
LastPublicIp& lastPublicNetworkIp() {
  static LastPublicIp& memory = *new LastPublicIp();
  return memory;
}

// Never destroyed, for the same reason.
RunOrder& runOrder() {
  static RunOrder& order = *new RunOrder();
  return order;
}

}  // namespace

void UpdateDnspodDdnsRecord(DNSPod& dnspod, const Config& config) {
  const UpdateRunContext context{
      .lookup_public_ip = [] { return GetPublicNetworkIp(); },
      .last_public_ip = &lastPublicNetworkIp(),
      .run_order = &runOrder(),
      .logger = &DefaultLogger(),
  };
  NotifyRunStatus(RunUpdate(context, dnspod, config));
}

void StartUpdateRun(DNSPod& dnspod, const Config& config) {
  // When no thread can be had this tick starts nothing; the next tick tries again.
  StartDetached([&dnspod, &config] { UpdateDnspodDdnsRecord(dnspod, config); });
}

}  // namespace vantrel
