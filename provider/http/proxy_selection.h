// Which proxy, if any, a request goes through, decided from the environment by vantrel's own
// rules (libcurl's built-in rules differ, so libcurl is never left to read the environment):
//
// - "http" URLs use HTTP_PROXY, else http_proxy; "https" URLs use HTTPS_PROXY, else
//   https_proxy. Any other scheme uses no proxy. ALL_PROXY is not read.
// - The upper-case name wins when both are set. A variable set to the empty string counts as
//   not set, so an empty upper-case name falls back to the lower-case one.
// - NO_PROXY, else no_proxy (same rule), lists exceptions separated by commas or white space:
//     "*"                   every host;
//     a host name           that host and every name below it ("example.com", ".example.com"
//                           and "*.example.com" all match example.com and a.example.com);
//     an IP address         that address (IPv6 with or without brackets);
//     an address/prefix     every address in that range (10.0.0.0/8, fd00::/8).
//   Host names compare without regard to ASCII case, as DNS names do; a trailing dot on the
//   host is ignored. Ports in entries are not supported: such an entry matches nothing.
// - Loopback hosts (localhost, 127.0.0.0/8, ::1) never use a proxy.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantrel {

// Reads one environment variable: its value, or null when unset. The pointer need only stay
// valid until the next call.
using EnvironmentGetter = std::function<const char*(const char* name)>;

// The process environment (std::getenv).
EnvironmentGetter ProcessEnvironment();

// The proxy for a request to `host` over `scheme` (lower case, as in a parsed URL), as the
// variable's text, or empty for a direct connection. `host` may be an IPv6 literal in brackets.
std::string SelectProxy(std::string_view scheme, std::string_view host,
                        const EnvironmentGetter& environment);

// True when `host` is a loopback host.
bool IsLoopbackHost(std::string_view host);

// True when the exception list `no_proxy` covers `host`.
bool NoProxyCovers(std::string_view no_proxy, std::string_view host);

}  // namespace vantrel
