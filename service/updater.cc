#include "service/updater.h"

#include <utility>

#include "provider/dnspod/dnspod.h"
#include "provider/http/public_ip.h"

namespace vantrel {

Endpoints BuiltInEndpoints() { return {PublicIpEchoUrl(), RecordApiBase()}; }

Updater::Updater(Config config, HttpExchange& exchange, Logger& logger, Endpoints endpoints,
                 SharedRunState& state, RunProgress* progress)
    : config_(std::move(config)),
      exchange_(exchange),
      endpoints_(std::move(endpoints)),
      record_api_(
          std::make_unique<DNSPod>(config_.LoginToken, exchange_, endpoints_.record_api_base)),
      context_{
          .lookup_public_ip =
              [this] { return GetPublicNetworkIp(exchange_, endpoints_.public_ip_echo_url); },
          .last_public_network_ip = &state.last_public_network_ip,
          .run_order = &state.run_order,
          .logger = &logger,
          .record_api_pause = &state.record_api_pause,
          .progress = progress,
      } {}

RunOutcome Updater::Run() { return UpdateDnspodDdnsRecord(context_, *record_api_, config_); }

}  // namespace vantrel
