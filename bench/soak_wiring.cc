#include "bench/soak_wiring.h"

#include <utility>

namespace vantrel::soak {

Result<std::string> CountingExchange::Get(const std::string& url) {
  Result<std::string> reply = HttpExchangeWrapper::Get(url);
  errors_.lookup_errors.Add(reply.error);
  return reply;
}

Result<std::string> CountingExchange::PostForm(const std::string& url, const Form& form) {
  Result<std::string> reply = HttpExchangeWrapper::PostForm(url, form);
  errors_.post_errors.Add(reply.error);
  return reply;
}

SoakWiring::SoakWiring(const Config& config, HttpExchange& client, Logger& logger,
                       Endpoints endpoints, ExchangeErrors& errors)
    : exchange_(client, errors),
      updater_(config, exchange_, logger, std::move(endpoints), state_) {}

}  // namespace vantrel::soak
