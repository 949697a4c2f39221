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
// trimmed, is not an IP address, "the echo service answered 127.0.0.1, which is loopback" for an
// IPv4 address that no A record can take (UnusableIpv4Kind). An IPv6 address is answered as it
// is. On failure the value is empty.
Result<std::string> GetPublicNetworkIp(HttpExchange& exchange, const std::string& url);

// The echo service asked for this host's public IPv6 address (compiled in; HTTPS).
const std::string& PublicIpv6EchoUrl();

// This host's public IPv6 address, in canonical text (RFC 5952), from the echo service at `url`,
// reached over IPv6 only (HttpExchange::GetOverIpv6). Errors: the platform's error for a failed
// exchange, "IPv6 address not found" when the reply, trimmed, is not an IPv6 address (an IPv4
// address, plain or IPv4-mapped, is not one), "the echo service answered fe80::1, which is
// link-local" for one that is not global (NonGlobalIpv6Kind). On failure the value is empty.
Result<std::string> GetPublicNetworkIpv6(HttpExchange& exchange, const std::string& url);

}  // namespace vantrel
