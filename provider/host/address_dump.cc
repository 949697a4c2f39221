#include "provider/host/address_dump.h"

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace vantrel {
namespace {

using Bytes = std::span<const std::uint8_t>;

Error fail(const std::string& what) { return Error::Fail("netlink: " + what); }

// A copy of the plain struct at the start of `bytes`; REQUIRES: bytes.size() >= sizeof(T).
// memcpy, because nothing promises that the buffer is aligned for T.
template <typename T>
T readStruct(Bytes bytes) {
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// `bytes` without its first `count` bytes, or empty when it has no more than that (the padding
// after the last message or attribute may be missing).
Bytes skipAligned(Bytes bytes, std::size_t count) {
  return bytes.subspan(std::min(count, bytes.size()));
}

// The platform's text for a negative errno code as netlink reports it.
Error codeError(int code) {
  const int error_number = code == INT_MIN ? INT_MAX : -code;
  return fail(std::generic_category().message(error_number));
}

// The address in an address attribute of `family`, IPv4 held IPv4-mapped; nullopt when the
// attribute is not of the family's size.
std::optional<IpAddress> addressData(Bytes data, AddressFamily family) {
  IpAddress address{};
  if (family == AddressFamily::kIpv6) {
    if (data.size() != address.size()) return std::nullopt;
    std::memcpy(address.data(), data.data(), address.size());
    return address;
  }
  constexpr std::size_t kIpv4Size = 4;
  if (data.size() != kIpv4Size) return std::nullopt;
  address[10] = 0xFF;
  address[11] = 0xFF;
  std::memcpy(address.data() + 12, data.data(), kIpv4Size);
  return address;
}

// One RTM_NEWADDR payload (after the message header). Sets `address` to nullopt for an address
// of another family.
Error parseAddressMessage(Bytes payload, AddressFamily family,
                          std::optional<KernelAddress>& address) {
  address.reset();
  if (payload.size() < sizeof(ifaddrmsg)) {
    return fail("address message of " + std::to_string(payload.size()) + " bytes");
  }
  const auto header = readStruct<ifaddrmsg>(payload);
  if (header.ifa_family != (family == AddressFamily::kIpv6 ? AF_INET6 : AF_INET)) return Error();

  KernelAddress entry;
  entry.interface_index = header.ifa_index;
  entry.scope = header.ifa_scope;
  entry.flags = header.ifa_flags;
  std::optional<IpAddress> address_attribute;
  std::optional<IpAddress> local_attribute;

  Bytes attributes = skipAligned(payload, NLMSG_ALIGN(sizeof(ifaddrmsg)));
  while (!attributes.empty()) {
    if (attributes.size() < sizeof(rtattr)) {
      return fail(std::to_string(attributes.size()) + " stray bytes after the attributes");
    }
    const auto attribute = readStruct<rtattr>(attributes);
    if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > attributes.size()) {
      return fail("attribute length " + std::to_string(attribute.rta_len) + " with " +
                  std::to_string(attributes.size()) + " bytes left");
    }
    const Bytes data = attributes.subspan(RTA_LENGTH(0), attribute.rta_len - RTA_LENGTH(0));
    attributes = skipAligned(attributes, RTA_ALIGN(attribute.rta_len));

    switch (attribute.rta_type) {
      case IFA_ADDRESS:
      case IFA_LOCAL: {
        const std::optional<IpAddress> value = addressData(data, family);
        if (!value) return fail("address attribute of " + std::to_string(data.size()) + " bytes");
        auto& target = attribute.rta_type == IFA_LOCAL ? local_attribute : address_attribute;
        target = value;
        break;
      }
      case IFA_FLAGS:
        if (data.size() != sizeof(std::uint32_t)) {
          return fail("flags attribute of " + std::to_string(data.size()) + " bytes");
        }
        entry.flags = readStruct<std::uint32_t>(data);
        break;
      case IFA_CACHEINFO: {
        // Later kernels may add fields at the end; the first two are the lifetimes.
        if (data.size() < sizeof(ifa_cacheinfo)) {
          return fail("cache information attribute of " + std::to_string(data.size()) + " bytes");
        }
        const auto info = readStruct<ifa_cacheinfo>(data);
        entry.preferred_lifetime = info.ifa_prefered;
        entry.valid_lifetime = info.ifa_valid;
        break;
      }
      default:
        break;
    }
  }

  if (local_attribute) {
    entry.address = *local_attribute;
  } else if (address_attribute) {
    entry.address = *address_attribute;
  } else {
    return fail("address message without an address");
  }
  address = entry;
  return Error();
}

// The int code at the start of an NLMSG_ERROR or NLMSG_DONE payload.
std::optional<int> leadingCode(Bytes payload) {
  if (payload.size() < sizeof(int)) return std::nullopt;
  return readStruct<int>(payload);
}

}  // namespace

Result<AddressDumpPart> ParseAddressDump(std::span<const std::uint8_t> bytes,
                                         std::uint32_t sequence, AddressFamily family) {
  AddressDumpPart part;
  while (!bytes.empty()) {
    if (bytes.size() < sizeof(nlmsghdr)) {
      return {{}, fail(std::to_string(bytes.size()) + " stray bytes after the last message")};
    }
    const auto header = readStruct<nlmsghdr>(bytes);
    if (header.nlmsg_len < NLMSG_HDRLEN || header.nlmsg_len > bytes.size()) {
      return {{},
              fail("message length " + std::to_string(header.nlmsg_len) + " with " +
                   std::to_string(bytes.size()) + " bytes left")};
    }
    const Bytes payload = bytes.subspan(NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
    bytes = skipAligned(bytes, NLMSG_ALIGN(header.nlmsg_len));
    if (header.nlmsg_seq != sequence) continue;
    if ((header.nlmsg_flags & NLM_F_DUMP_INTR) != 0) part.interrupted = true;

    switch (header.nlmsg_type) {
      case NLMSG_DONE: {
        // A dump ends with the int result of the kernel's dump; older kernels may leave it out.
        const std::optional<int> code = leadingCode(payload);
        if (code && *code < 0) return {{}, codeError(*code)};
        part.done = true;
        return {std::move(part), Error()};
      }
      case NLMSG_ERROR: {
        const std::optional<int> code = leadingCode(payload);
        if (!code)
          return {{}, fail("error message of " + std::to_string(payload.size()) + " bytes")};
        if (*code > 0) return {{}, fail("error message with code " + std::to_string(*code))};
        if (*code < 0) return {{}, codeError(*code)};
        part.done = true;  // an acknowledgement
        return {std::move(part), Error()};
      }
      case RTM_NEWADDR: {
        std::optional<KernelAddress> address;
        if (Error error = parseAddressMessage(payload, family, address); !error.ok()) {
          return {{}, std::move(error)};
        }
        if (address) part.addresses.push_back(*address);
        break;
      }
      default:
        break;
    }
  }
  return {std::move(part), Error()};
}

}  // namespace vantrel
