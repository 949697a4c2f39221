// The soak's runs, wired as the program's are (service/run_wiring.h), with what their exchanges
// went through counted on the way. The one place where the soak reaches into the wiring to watch
// the exchanges.
#pragma once

#include "bench/soak_figures.h"
#include "config/config.h"
#include "service/run_outcome.h"
#include "service/run_wiring.h"

namespace vantrel::soak {

class SoakWiring {
 public:
  // `parts` as the program would pass them; every failed address lookup and the failure texts of
  // lookups and form posts go to `errors`, which must outlive the wiring and every run.
  SoakWiring(RunParts parts, ExchangeErrors& errors);
  SoakWiring(const SoakWiring&) = delete;
  SoakWiring& operator=(const SoakWiring&) = delete;

  // One update run, as RunWiring::Run.
  RunOutcome Run(const Config& config) { return wiring_.Run(config); }

 private:
  RunWiring wiring_;
};

}  // namespace vantrel::soak
