// Which addresses a record may take. One rule for every source of an address (the echo
// services and the host's interfaces), so that no source publishes what another would refuse.
#pragma once

#include <string_view>

#include "provider/address/ip_address.h"

namespace vantrel {

// Why `address` is no global IPv6 address for an AAAA record, or empty when it is one:
// "unspecified" (::), "loopback" (::1), "IPv4-compatible" (the rest of ::/96, deprecated by
// RFC 4291), "IPv4-mapped" (::ffff:0:0/96; an IPv4 address), "multicast" (ff00::/8),
// "link-local" (fe80::/10), "site-local" (fec0::/10, obsolete) or "unique local" (fc00::/7).
// The documentation prefix 2001:db8::/32 counts as global.
std::string_view NonGlobalIpv6Kind(const IpAddress& address);

// Why the IPv4 `address` (held IPv4-mapped) is no public address, one that the whole internet
// reaches, or empty when it is one: "unspecified" (0.0.0.0/8), "loopback" (127.0.0.0/8),
// "private" (10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16: RFC 1918), "carrier-grade NAT"
// (100.64.0.0/10: RFC 6598, the provider's side of a shared address) or "link-local"
// (169.254.0.0/16). The documentation ranges count as public. The rule for addresses the host
// finds itself (an interface, a list of echo services the user chose); the compiled-in echo
// keeps UnusableIpv4Kind. REQUIRES: IsIpv4(address).
std::string_view NonPublicIpv4Kind(const IpAddress& address);

// Why the IPv4 `address` (held IPv4-mapped) can be no A record's, or empty when it can be:
// "unspecified" (0.0.0.0/8) or "loopback" (127.0.0.0/8). Private and documentation ranges may be
// published. REQUIRES: IsIpv4(address).
std::string_view UnusableIpv4Kind(const IpAddress& address);

// The address of a host on the network of `address`: the first 64 bits (the prefix that a
// network of hosts configuring their own addresses has) of `address`, the last 64 of
// `interface_identifier`, the host's fixed part.
IpAddress HostAddress(const IpAddress& address, const IpAddress& interface_identifier);

}  // namespace vantrel
