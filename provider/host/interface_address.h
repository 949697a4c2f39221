// The host's own addresses, read from the kernel instead of asked of an echo service: the
// global IPv6 address or the public IPv4 address of a named interface, for a configuration that
// says where the host's address lives (`ipv6_interface`, `ipv4_interface`).
//
// The folder's parts: address_dump.h reads the kernel's reply bytes (untrusted input, checked
// length by length), kernel_addresses.h asks the kernel over rtnetlink, and this header holds
// the rule that picks one address and the call that puts the three together.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "provider/address/ip_address.h"
#include "provider/host/address_dump.h"
#include "support/error.h"

namespace vantrel {

// The address that a record should point at, among `addresses` (the kernel's list for every
// interface): of those on the interface numbered `interface_index`, the global unicast ones
// that the host can be reached at for good:
//   - not the unspecified address, loopback, multicast, IPv4-mapped (::ffff:0:0/96),
//     link-local (fe80::/10), site-local (fec0::/10, obsolete) or unique local (fc00::/7);
//   - scope global (RT_SCOPE_UNIVERSE);
//   - not temporary (IFA_F_TEMPORARY: privacy addresses change daily and are not meant to be
//     reached), deprecated (IFA_F_DEPRECATED, or a preferred lifetime of 0), tentative
//     (IFA_F_TENTATIVE: duplicate address detection still running) or failed
//     (IFA_F_DADFAILED).
// `current`, the address chosen before, stays the choice for as long as it is one of these:
// two prefixes whose lifetimes are refreshed at different times would otherwise take turns at
// the lead, and every turn would rewrite the records. Otherwise (no `current`, or it is gone,
// deprecated or otherwise passed over) the one with the longest remaining preferred lifetime
// (forever is longest), and on a tie the lowest address in byte order, so that the choice does
// not depend on the kernel's order.
//
// Errors: "no global IPv6 address on NAME" (`interface_name` is used only in the text),
// followed, when the interface has other IPv6 addresses, by "; found" and (at most eight of)
// them with the reason each was passed over, e.g.
// "no global IPv6 address on eth0; found fe80::1 (link-local), fd00::2 (unique local)".
// On failure the value is all zeros.
Result<IpAddress> ChooseInterfaceAddress(const std::vector<KernelAddress>& addresses,
                                         unsigned interface_index,
                                         const std::string& interface_name,
                                         const std::optional<IpAddress>& current = std::nullopt);

// ChooseInterfaceAddress for IPv4 (the addresses of an IPv4 dump, held IPv4-mapped): the same
// flags, lifetimes, scope and order, with public addresses (not NonPublicIpv4Kind: private,
// carrier-grade NAT, loopback, link-local, unspecified) in place of global ones.
// Errors: "no public IPv4 address on NAME", followed, when the interface has other IPv4
// addresses, by "; found" and (at most eight of) them with the reason each was passed over,
// then ": an A record cannot reach this host", and "; use an AAAA record" when one of them is
// carrier-grade NAT (the provider gives the line no public IPv4 address at all), e.g.
// "no public IPv4 address on ppp0; found 100.64.3.4 (carrier-grade NAT): an A record cannot
// reach this host; use an AAAA record". On failure the value is all zeros.
Result<IpAddress> ChooseInterfaceIpv4Address(
    const std::vector<KernelAddress>& addresses, unsigned interface_index,
    const std::string& interface_name, const std::optional<IpAddress>& current = std::nullopt);

// The address that the lookups of one process chose last, for the next to keep. Safe to use
// from several threads at once.
class ChosenInterfaceAddress {
 public:
  std::optional<IpAddress> Get() const;
  void Set(const IpAddress& address);

 private:
  mutable std::mutex mutex_;
  std::optional<IpAddress> address_;
};

// The global IPv6 address of the interface `interface_name` (e.g. "eth0") in canonical text
// (FormatIpAddress), chosen by ChooseInterfaceAddress from the kernel's current addresses. With
// `chosen_before`, the address it holds is the current one, and a successful choice is stored
// there for the next lookup.
// Errors: "no interface named NAME" when this network namespace has no such interface, the
// errors of ReadKernelIpv6Addresses and ChooseInterfaceAddress. On failure the value is empty
// and `chosen_before` is left as it was.
Result<std::string> InterfaceIpv6Address(const std::string& interface_name,
                                         ChosenInterfaceAddress* chosen_before = nullptr);

// InterfaceIpv6Address for IPv4: the public IPv4 address of `interface_name` (a PPPoE link's
// own end, not its peer), chosen by ChooseInterfaceIpv4Address, in dotted decimal.
Result<std::string> InterfaceIpv4Address(const std::string& interface_name,
                                         ChosenInterfaceAddress* chosen_before = nullptr);

}  // namespace vantrel
