// The soak's runs, made by an Updater as the program's are (service/updater.h), with what their
// exchanges went through counted on the way by a wrapper around the HTTP exchange.
#pragma once

#include <string>

#include "bench/soak_figures.h"
#include "config/config.h"
#include "provider/http/http_exchange.h"
#include "service/logger.h"
#include "service/run_outcome.h"
#include "service/updater.h"
#include "tests/testing/exchange_wrapper.h"

namespace vantrel::soak {

// Counts the failure texts of the lookups' and form posts' exchanges into `errors`, passing each
// exchange on to the target. (A lookup also fails on a reply that is no address: the runs count
// failed lookups by their outcome.)
class CountingExchange : public testing::HttpExchangeWrapper {
 public:
  CountingExchange(HttpExchange& target, ExchangeErrors& errors)
      : HttpExchangeWrapper(target), errors_(errors) {}

  Result<std::string> Get(const std::string& url) override;
  Result<std::string> PostForm(const std::string& url, const Form& form) override;

 private:
  ExchangeErrors& errors_;
};

class SoakWiring {
 public:
  // The runs over `config` through `client`, counting into `errors`; every reference must
  // outlive the wiring and every run.
  SoakWiring(const Config& config, HttpExchange& client, Logger& logger, Endpoints endpoints,
             ExchangeErrors& errors);
  SoakWiring(const SoakWiring&) = delete;
  SoakWiring& operator=(const SoakWiring&) = delete;

  // One update run.
  RunOutcome Run() { return updater_.Run(); }

 private:
  CountingExchange exchange_;
  SharedRunState state_;
  Updater updater_;
};

}  // namespace vantrel::soak
