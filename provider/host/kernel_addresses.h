// The kernel's addresses of every interface, of one family, asked for over rtnetlink.
#pragma once

#include <vector>

#include "provider/host/address_dump.h"
#include "support/error.h"

namespace vantrel {

// Every address of `family` of every interface of this network namespace, from an RTM_GETADDR dump
// on a NETLINK_ROUTE socket. Bounded: each wait for a reply ends after 2 seconds and the whole
// dump after 5; a dump of more than 65536 addresses or 4096 datagrams is refused; a dump that
// the kernel reports as interrupted (the addresses changed meanwhile) is asked for again, at
// most three times in all.
//
// Errors (all start with "netlink: "): the platform's text for a failed socket call, a reply
// that does not come in time, is larger than the receive buffer or does not parse (see
// ParseAddressDump), too many addresses, a dump still interrupted on the last attempt. On
// failure the value is empty.
Result<std::vector<KernelAddress>> ReadKernelAddresses(AddressFamily family);

// ReadKernelAddresses(AddressFamily::kIpv6).
inline Result<std::vector<KernelAddress>> ReadKernelIpv6Addresses() {
  return ReadKernelAddresses(AddressFamily::kIpv6);
}

}  // namespace vantrel
