// The host's public address from a list of echo services that the configuration names
// (`ip_echo`, `ipv6_echo`), asked one after the other until one answers with a public address.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "provider/http/http_exchange.h"
#include "support/error.h"

namespace vantrel {

struct EchoList {
  std::vector<std::string> urls;  // in the order they are asked
  bool ipv6 = false;              // asked over IPv6 only (GetOverIpv6) for an IPv6 address
  // The most the whole list may take: no exchange starts once it is spent, and each one is
  // ended when it runs out (HttpExchange::GetWithin), besides its own 10-second limit.
  std::chrono::milliseconds budget{20'000};
};

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// The first answer of `list`'s services, in order, that is an address of its family and a
// public one: for IPv4 not NonPublicIpv4Kind (private, carrier-grade NAT, loopback, link-local,
// unspecified), for IPv6 not NonGlobalIpv6Kind; the answer trimmed of white space, the status
// not examined, in canonical text. A URL that is not HTTPS is passed over without a request.
// `now` tells the time for the budget (the steady clock's by default).
// Errors: "no echo service gave a public address: " and, for each service, "HOST: " and why,
// joined by "; ": "timed out after 10 s" (with the limit the exchange had; other failures as
// DescribeExchangeFailure words them), "answered 192.168.1.2, which is private", "answered no
// IPv4 address", "no HTTPS URL, not asked", "not asked: the lookup's 20 s were spent". On
// failure the value is empty.
Result<std::string> AskEchoList(HttpExchange& exchange, const EchoList& list,
                                const SteadyNow& now = std::chrono::steady_clock::now);

}  // namespace vantrel
