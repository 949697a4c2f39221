// The collaborators of every update run, assembled in one place from their parts: the program,
// the whole-system tests and the soak all build their runs here, so that what they run cannot
// drift from what ships.
#pragma once

#include <functional>
#include <string>

#include "config/config.h"
#include "provider/dnspod/dnspod.h"
#include "provider/http/http_exchange.h"
#include "service/logger.h"
#include "service/record_api_pause.h"
#include "service/run_order.h"
#include "service/run_outcome.h"
#include "service/run_progress.h"
#include "service/update_run.h"
#include "support/error.h"

namespace vantrel {

// Where the runs reach the outside world, and the objects that all runs share. Every object
// pointed to must outlive the wiring and every run.
struct RunParts {
  std::string login_token;
  HttpClient* client;           // makes every exchange: the address lookup and the form posts
  std::string echo_url;         // the public-address echo service
  std::string record_api_base;  // origin of the record API
  LastPublicNetworkIp* last_public_network_ip;
  RunOrder* run_order;
  Logger* logger;
  RecordApiPause* record_api_pause;
  // Follows the runs for the watchdog; may be null.
  RunProgress* progress = nullptr;
  // Each sees the error of every address lookup or form post, success included; either may be
  // empty. The soak counts failures with them.
  std::function<void(const Error&)> saw_lookup = nullptr;
  std::function<void(const Error&)> saw_post = nullptr;
};

// The record client and the context of the runs, built from their parts. Safe to run from
// several threads at once, like UpdateDnspodDdnsRecord.
class RunWiring {
 public:
  explicit RunWiring(RunParts parts);
  RunWiring(const RunWiring&) = delete;
  RunWiring& operator=(const RunWiring&) = delete;

  // One update run (UpdateDnspodDdnsRecord) with these collaborators.
  RunOutcome Run(const Config& config) { return UpdateDnspodDdnsRecord(context_, dnspod_, config); }

 private:
  const RunParts parts_;
  DNSPod dnspod_;
  const UpdateRunContext context_;
};

}  // namespace vantrel
