// Hand-built rtnetlink bytes, as the kernel would send them in reply to an address dump, for
// the tests and the fuzz target of the address-dump reader. Whole messages, and the pieces to
// build broken ones from.
#pragma once

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "provider/host/address_dump.h"

namespace vantrel::testing {

using NetlinkBytes = std::vector<std::uint8_t>;

// The bytes of the plain struct `value`.
template <typename T>
NetlinkBytes BytesOf(const T& value) {
  NetlinkBytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// `bytes` padded with zeros to the netlink alignment (4).
inline NetlinkBytes Aligned(NetlinkBytes bytes) {
  bytes.resize(NLMSG_ALIGN(bytes.size()));
  return bytes;
}

// One attribute: its header (length without padding) and `data`, padded.
inline NetlinkBytes Attribute(std::uint16_t type, const NetlinkBytes& data) {
  rtattr header{};
  header.rta_len = static_cast<std::uint16_t>(RTA_LENGTH(data.size()));
  header.rta_type = type;
  NetlinkBytes bytes = BytesOf(header);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return Aligned(bytes);
}

// The fixed part of an address message.
inline NetlinkBytes AddressHeader(unsigned index, std::uint8_t scope, std::uint8_t flags,
                                  std::uint8_t family = AF_INET6, std::uint8_t prefix_length = 64) {
  ifaddrmsg header{};
  header.ifa_family = family;
  header.ifa_prefixlen = prefix_length;
  header.ifa_flags = flags;
  header.ifa_scope = scope;
  header.ifa_index = index;
  return Aligned(BytesOf(header));
}

inline NetlinkBytes CacheInfo(std::uint32_t preferred, std::uint32_t valid) {
  ifa_cacheinfo info{};
  info.ifa_prefered = preferred;
  info.ifa_valid = valid;
  info.cstamp = 100;
  info.tstamp = 200;
  return BytesOf(info);
}

// One message: its header (whose length covers `payload` as given) and `payload`, padded.
inline NetlinkBytes Message(std::uint16_t type, const NetlinkBytes& payload, std::uint32_t sequence,
                            std::uint16_t flags = NLM_F_MULTI) {
  nlmsghdr header{};
  header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(payload.size()));
  header.nlmsg_type = type;
  header.nlmsg_flags = flags;
  header.nlmsg_seq = sequence;
  header.nlmsg_pid = 4242;
  NetlinkBytes bytes = BytesOf(header);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return Aligned(bytes);
}

// `entry` the way the kernel writes it: the low byte of its flags in the header, all of them
// in IFA_FLAGS, its address in IFA_ADDRESS and its lifetimes in IFA_CACHEINFO.
inline NetlinkBytes AddressMessage(const KernelAddress& entry, std::uint32_t sequence,
                                   std::uint16_t flags = NLM_F_MULTI) {
  NetlinkBytes payload = AddressHeader(entry.interface_index, entry.scope,
                                       static_cast<std::uint8_t>(entry.flags & 0xFF));
  for (const NetlinkBytes& attribute :
       {Attribute(IFA_ADDRESS, BytesOf(entry.address)), Attribute(IFA_FLAGS, BytesOf(entry.flags)),
        Attribute(IFA_CACHEINFO, CacheInfo(entry.preferred_lifetime, entry.valid_lifetime))}) {
    payload.insert(payload.end(), attribute.begin(), attribute.end());
  }
  return Message(RTM_NEWADDR, payload, sequence, flags);
}

// The end of a dump, carrying the dump's result `code` (0, or a negative errno).
inline NetlinkBytes DoneMessage(std::uint32_t sequence, int code = 0) {
  return Message(NLMSG_DONE, BytesOf(code), sequence);
}

// An error reply with `code` (a negative errno; 0 is an acknowledgement).
inline NetlinkBytes ErrorMessage(std::uint32_t sequence, int code) {
  nlmsgerr error{};
  error.error = code;
  error.msg.nlmsg_type = RTM_GETADDR;
  error.msg.nlmsg_seq = sequence;
  return Message(NLMSG_ERROR, BytesOf(error), sequence, 0);
}

// The concatenation of `parts`.
inline NetlinkBytes Joined(std::initializer_list<NetlinkBytes> parts) {
  NetlinkBytes bytes;
  for (const NetlinkBytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

}  // namespace vantrel::testing
