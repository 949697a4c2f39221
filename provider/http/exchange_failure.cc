#include "provider/http/exchange_failure.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "provider/http/http_exchange.h"
#include "support/printable.h"

namespace vantrel {
namespace {

const char* wordingOf(long code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "could not resolve the proxy";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "could not resolve host";
    case CURLE_COULDNT_CONNECT:
      return "could not connect";
    case CURLE_SSL_CONNECT_ERROR:
      return "TLS handshake failed";
    case CURLE_TOO_MANY_REDIRECTS:
      return "too many redirects";
    case CURLE_GOT_NOTHING:
      return "empty reply";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return "connection broken";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "certificate not trusted";
    default:
      return nullptr;
  }
}

}  // namespace

std::string DescribeExchangeFailure(const Error& error) {
  if (error.ok()) return {};
  if (error.Kind() == ErrorKind::kNoAnswer && !error.Code().empty()) {
    char* end = nullptr;
    const long code = std::strtol(error.Code().c_str(), &end, 10);
    if (*end == '\0') {
      if (code == CURLE_OPERATION_TIMEDOUT) {
        // Every exchange has the same limit; only tests shorten it.
        const auto limit = std::chrono::duration_cast<std::chrono::seconds>(HttpSettings().timeout);
        return "timed out after " + std::to_string(limit.count()) + " s";
      }
      if (const char* wording = wordingOf(code)) return wording;
    }
  }
  return PrintableText(error.Message(), kMaxDescribedText);
}

}  // namespace vantrel
