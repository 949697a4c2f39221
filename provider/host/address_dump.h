// The reply of the kernel's address dump (rtnetlink RTM_GETADDR for one family) read into plain
// entries. The bytes come from the kernel, but they are read as untrusted input all the same:
// every length is checked against the buffer before anything is read, and a message that does
// not fit is an error rather than a guess.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "provider/address/ip_address.h"
#include "support/error.h"

namespace vantrel {

// The lifetime the kernel reports for an address that never expires.
inline constexpr std::uint32_t kForeverLifetime = 0xFFFFFFFF;

// The address families the kernel is asked about.
enum class AddressFamily { kIpv4, kIpv6 };

// One address of one interface, as the kernel reports it; an IPv4 address is held IPv4-mapped.
struct KernelAddress {
  unsigned interface_index = 0;
  IpAddress address{};
  // The route scope (RT_SCOPE_*): 0 global, 200 site, 253 link, 254 host.
  std::uint8_t scope = 0;
  // IFA_F_* flags: the 32-bit IFA_FLAGS attribute where the message carries one, otherwise the
  // header's 8-bit ifa_flags.
  std::uint32_t flags = 0;
  // Seconds left, kForeverLifetime for never; both forever when the message has no
  // IFA_CACHEINFO.
  std::uint32_t preferred_lifetime = kForeverLifetime;
  std::uint32_t valid_lifetime = kForeverLifetime;

  friend bool operator==(const KernelAddress&, const KernelAddress&) = default;
};

// What one reply datagram of the dump says.
struct AddressDumpPart {
  // The addresses of the family asked for, in the kernel's order.
  std::vector<KernelAddress> addresses;
  // NLMSG_DONE was seen (or an NLMSG_ERROR acknowledgement with code 0): the dump is complete
  // and nothing after it in the buffer was read.
  bool done = false;
  // A message carried NLM_F_DUMP_INTR: the addresses changed while the kernel dumped them, so
  // the dump as a whole may be inconsistent and should be asked for again.
  bool interrupted = false;

  friend bool operator==(const AddressDumpPart&, const AddressDumpPart&) = default;
};

// Reads one datagram of the reply to the dump request numbered `sequence`. Messages of another
// sequence number, message types other than RTM_NEWADDR, NLMSG_DONE and NLMSG_ERROR, addresses
// of families other than `family` and unknown attributes are skipped. The local address is
// IFA_LOCAL where the message has it (for an address with a peer, IFA_ADDRESS is the peer's),
// otherwise IFA_ADDRESS.
//
// Errors (all start with "netlink: "): a message or attribute length that is too short or runs
// past its container, bytes left over that are too few for a message or an attribute, an address
// message without an address or with an attribute of the wrong size, a negative code in
// NLMSG_ERROR or NLMSG_DONE (the platform's text for that errno). On failure the value is empty.
Result<AddressDumpPart> ParseAddressDump(std::span<const std::uint8_t> bytes,
                                         std::uint32_t sequence,
                                         AddressFamily family = AddressFamily::kIpv6);

}  // namespace vantrel
