// The host's public address, as an echo service sees it.
#pragma once

#include <string>

#include "provider/http/http_exchange.h"
#include "support/error.h"

namespace vantrel {

// The echo service asked for this host's public address (compiled in; HTTPS).
const std::string& PublicIpEchoUrl();

// The host's public address, in canonical text, from the echo service at `url` through
// `exchange`. Errors: the platform's error for a failed exchange, "ip not found" when the reply,
// trimmed, is not an IP address. On failure the value is empty.
Result<std::string> GetPublicNetworkIp(HttpExchange& exchange, const std::string& url);

}  // namespace vantrel
