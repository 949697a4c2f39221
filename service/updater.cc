#include "service/updater.h"

#include <functional>
#include <utility>

#include "provider/dnspod/build_config.h"
#include "provider/dnspod/dnspod.h"
#include "provider/http/public_ip.h"
#include "provider/tencentcloud/build_config.h"
#include "provider/tencentcloud/tencentcloud_api.h"

namespace vantrel {

Endpoints BuiltInEndpoints() {
  return {.public_ip_echo_url = PublicIpEchoUrl(),
          .record_api_base = RecordApiBase(),
          .record_api_base_international = build::kRecordApiBaseInternational,
          .api3_origin = build::kApi3Origin,
          .api3_origin_international = build::kApi3OriginInternational,
          .public_ipv6_echo_url = PublicIpv6EchoUrl()};
}

namespace {

// The token API when the configuration has a token, else API 3.0 with its key; either at the
// configured site's origin. The token API's further list pages extend `progress`'s bound.
std::unique_ptr<RecordApi> makeRecordApi(const Config& config, HttpExchange& exchange,
                                         const Endpoints& endpoints, RunProgress* progress) {
  const bool international = config.Site == DnspodSite::kInternational;
  if (config.UsesToken()) {
    std::function<void()> before_further_page;
    if (progress != nullptr) before_further_page = [progress] { progress->RecordPhaseExtended(); };
    return std::make_unique<DNSPod>(
        config.LoginToken, exchange,
        international ? endpoints.record_api_base_international : endpoints.record_api_base,
        std::move(before_further_page));
  }
  return std::make_unique<TencentCloudApi>(
      config.SecretId, config.SecretKey,
      international ? endpoints.api3_origin_international : endpoints.api3_origin, exchange,
      WallClockSeconds);
}

// The steady clock, for updaters not given one; it holds no state.
MonotonicClock& steadyClock() {
  static SteadyMonotonicClock clock;
  return clock;
}

}  // namespace

Updater::Updater(Config config, HttpExchange& exchange, Logger& logger, Endpoints endpoints,
                 SharedRunState& state, RunProgress* progress, bool dry_run, MonotonicClock* clock,
                 std::string check_request_file)
    : config_(std::move(config)),
      exchange_(exchange),
      endpoints_(std::move(endpoints)),
      record_api_(makeRecordApi(config_, exchange_, endpoints_, progress)),
      recheck_(clock != nullptr ? *clock : steadyClock(), config_.Recheck,
               std::move(check_request_file)),
      ipv4_source_(MakeAddressSource(
          ChooseAddressSource(RecordType::kA, config_, endpoints_.public_ip_echo_url), exchange_)),
      ipv6_source_(MakeAddressSource(
          ChooseAddressSource(RecordType::kAAAA, config_, endpoints_.public_ipv6_echo_url),
          exchange_)),
      context_{
          .lookup_public_ip = [this] { return ipv4_source_->LookUp(); },
          .last_public_network_ip = &state.last_public_network_ip,
          .run_order = &state.run_order,
          .logger = &logger,
          .record_api_pause = &state.record_api_pause,
          .progress = progress,
          .dry_run = dry_run,
          .lookup_public_ipv6 = [this] { return ipv6_source_->LookUp(); },
          .last_public_network_ipv6 = &state.last_public_network_ipv6,
          .recheck = &recheck_,
      } {}

RunOutcome Updater::Run() { return UpdateDnspodDdnsRecord(context_, *record_api_, config_); }

}  // namespace vantrel
