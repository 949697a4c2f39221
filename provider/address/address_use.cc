#include "provider/address/address_use.h"

#include <cstddef>
#include <cstdint>

namespace vantrel {
namespace {

// True when the first `bits` bits of `address` are those of `prefix` (whose further bits are
// zero).
bool inPrefix(const IpAddress& address, const IpAddress& prefix, unsigned bits) {
  for (std::size_t i = 0; i < address.size() && bits > 0; ++i) {
    const unsigned take = bits >= 8 ? 8 : bits;
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - take));
    if ((address[i] & mask) != prefix[i]) return false;
    bits -= take;
  }
  return true;
}

}  // namespace

std::string_view NonGlobalIpv6Kind(const IpAddress& a) {
  if (a == IpAddress{}) return "unspecified";
  if (a == IpAddress{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}) return "loopback";
  if (inPrefix(a, {}, 96)) return "IPv4-compatible";
  if (inPrefix(a, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, 96)) return "IPv4-mapped";
  if (inPrefix(a, {0xFF}, 8)) return "multicast";
  if (inPrefix(a, {0xFE, 0x80}, 10)) return "link-local";
  if (inPrefix(a, {0xFE, 0xC0}, 10)) return "site-local";
  if (inPrefix(a, {0xFC}, 7)) return "unique local";
  return {};
}

std::string_view UnusableIpv4Kind(const IpAddress& address) {
  const std::uint8_t first = address[12];
  if (first == 0) return "unspecified";
  if (first == 127) return "loopback";
  return {};
}

IpAddress HostAddress(const IpAddress& address, const IpAddress& interface_identifier) {
  constexpr std::size_t kPrefixBytes = 8;
  IpAddress host = interface_identifier;
  for (std::size_t i = 0; i < kPrefixBytes; ++i) host[i] = address[i];
  return host;
}

std::string_view NonPublicIpv4Kind(const IpAddress& address) {
  if (const std::string_view kind = UnusableIpv4Kind(address); !kind.empty()) return kind;
  const auto v4 = [](std::uint8_t a, std::uint8_t b) {
    return IpAddress{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, a, b};
  };
  if (inPrefix(address, v4(10, 0), 104) || inPrefix(address, v4(172, 16), 108) ||
      inPrefix(address, v4(192, 168), 112)) {
    return "private";
  }
  if (inPrefix(address, v4(100, 64), 106)) return "carrier-grade NAT";
  if (inPrefix(address, v4(169, 254), 112)) return "link-local";
  return {};
}

}  // namespace vantrel
