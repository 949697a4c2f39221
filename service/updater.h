// The updater: the one owner of an update run's world. Built once from the whole configuration,
// the HTTP exchange, the logger, the endpoints and what the process's runs share; each Run() is
// one update run (UpdateDnspodDdnsRecord).
#pragma once

#include <memory>
#include <string>

#include "config/config.h"
#include "provider/host/interface_address.h"
#include "provider/http/http_exchange.h"
#include "provider/record_api.h"
#include "service/address_source.h"
#include "service/logger.h"
#include "service/record_api_pause.h"
#include "service/record_recheck.h"
#include "service/run_order.h"
#include "service/run_outcome.h"
#include "service/run_progress.h"
#include "service/schedule.h"
#include "service/update_run.h"

namespace vantrel {

// Where the runs reach the outside world.
struct Endpoints {
  std::string public_ip_echo_url;  // the echo service that answers this host's public address
  std::string record_api_base;     // origin of DNSPod's token API (dnspod.cn)
  // Origin of the token API for accounts of dnspod.com.
  std::string record_api_base_international{};
  // Origins of DNSPod's API 3.0, for accounts of dnspod.cn and of dnspod.com.
  std::string api3_origin{};
  std::string api3_origin_international{};
  // The echo service asked, over IPv6 only, for this host's public IPv6 address (AAAA records).
  std::string public_ipv6_echo_url{};
};

// The endpoints compiled in (HTTPS).
Endpoints BuiltInEndpoints();

// What the runs of one process share and remember: the addresses last applied (IPv4 to the A
// records, IPv6 to the AAAA records), the order of the runs, the record API's pause. It lives as
// long as the process: a restart starts it anew.
struct SharedRunState {
  LastPublicNetworkIp last_public_network_ip;
  LastPublicNetworkIp last_public_network_ipv6;
  RunOrder run_order;
  RecordApiPause record_api_pause;
};

// Runs may overlap: Run() is safe to call from several threads at once.
class Updater {
 public:
  // The record API is DNSPod's token API with config.LoginToken when there is one, else API 3.0
  // with the configured API key; each at the origin of config.Site. Each family's address comes
  // from the source ChooseAddressSource picks: the interface config.Ipv4Interface or
  // config.Ipv6Interface when one is named, else the family's echo service.
  // `exchange`, `logger`, `state` and `progress` (which follows the runs for the watchdog, and may
  // be null) must outlive the updater and every run. With `dry_run`, every run only looks
  // (UpdateRunContext::dry_run). The records are checked every config.Recheck on `clock` (the
  // steady clock when null, which must then outlive the updater), and at once when
  // `check_request_file` appears (RecordRecheck).
  Updater(Config config, HttpExchange& exchange, Logger& logger, Endpoints endpoints,
          SharedRunState& state, RunProgress* progress = nullptr, bool dry_run = false,
          MonotonicClock* clock = nullptr, std::string check_request_file = {});
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // One update run over the configured records.
  RunOutcome Run();

 private:
  const Config config_;
  HttpExchange& exchange_;
  const Endpoints endpoints_;
  const std::unique_ptr<RecordApi> record_api_;
  RecordRecheck recheck_;
  const std::unique_ptr<AddressSource> ipv4_source_;
  const std::unique_ptr<AddressSource> ipv6_source_;
  const UpdateRunContext context_;
};

}  // namespace vantrel
