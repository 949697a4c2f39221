// The production wiring of the record client, kept apart so that code built with its own
// FormPoster (the tests) does not link the HTTP client.
#include <utility>

#include "build_config.h"
#include "provider/dnspod.h"
#include "provider/http_exchange.h"

namespace vantrel {

const std::string& RecordApiBase() {
  static const std::string base = build::kRecordApiBase;
  return base;
}

DNSPod::DNSPod(std::string login_token)
    : DNSPod(
          std::move(login_token),
          [](const std::string& url, const Form& form) { return PostFormRequest(url, form); },
          RecordApiBase()) {}

}  // namespace vantrel
