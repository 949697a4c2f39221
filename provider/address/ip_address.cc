#include "provider/address/ip_address.h"

#include <cstddef>
#include <string>
#include <vector>

#include "support/text.h"

namespace vantrel {
namespace {

constexpr std::size_t kGroups = 8;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One decimal field of at most 255; any number of leading zeros is allowed and does not make
// the field octal.
std::optional<std::uint8_t> parseDecimalField(std::string_view field) {
  if (field.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : field) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return std::nullopt;  // also stops any overflow on long digit runs
  }
  return static_cast<std::uint8_t>(value);
}

std::optional<std::array<std::uint8_t, 4>> parseDotted(std::string_view text) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t dot = text.find('.');
    const bool last = i + 1 == bytes.size();
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const auto field = parseDecimalField(text.substr(0, dot));
    if (!field) return std::nullopt;
    bytes[i] = *field;
    if (!last) text.remove_prefix(dot + 1);
  }
  return bytes;
}

IpAddress mappedFromV4(const std::array<std::uint8_t, 4>& v4) {
  IpAddress address{};
  address[10] = 0xff;
  address[11] = 0xff;
  for (std::size_t i = 0; i < 4; ++i) address[12 + i] = v4[i];
  return address;
}

// Parses a colon-separated run of hex groups, the last of which may be a dotted IPv4 part
// (when `allow_dotted`). An empty run yields no groups.
bool parseGroups(std::string_view text, bool allow_dotted, std::vector<std::uint16_t>& groups) {
  if (text.empty()) return true;
  while (true) {
    const std::size_t colon = text.find(':');
    const std::string_view part = text.substr(0, colon);
    if (colon == std::string_view::npos && allow_dotted &&
        part.find('.') != std::string_view::npos) {
      const auto v4 = parseDotted(part);
      if (!v4) return false;
      groups.push_back(static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]));
      groups.push_back(static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]));
      return true;
    }
    if (part.empty() || part.size() > 4) return false;
    unsigned value = 0;
    for (char c : part) {
      const int digit = HexDigitValue(c);
      if (digit < 0) return false;
      value = value << 4 | static_cast<unsigned>(digit);
    }
    groups.push_back(static_cast<std::uint16_t>(value));
    if (colon == std::string_view::npos) return true;
    text.remove_prefix(colon + 1);
  }
}

std::optional<IpAddress> parseV6(std::string_view text) {
  std::vector<std::uint16_t> head;
  std::vector<std::uint16_t> tail;
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    if (!parseGroups(text, true, head) || head.size() != kGroups) return std::nullopt;
  } else {
    const std::string_view before = text.substr(0, gap);
    const std::string_view after = text.substr(gap + 2);
    if (after.find("::") != std::string_view::npos) return std::nullopt;
    if (!parseGroups(before, false, head) || !parseGroups(after, true, tail)) return std::nullopt;
    // "::" stands for at least one zero group.
    if (head.size() + tail.size() >= kGroups) return std::nullopt;
  }
  std::array<std::uint16_t, kGroups> groups{};
  for (std::size_t i = 0; i < head.size(); ++i) groups[i] = head[i];
  for (std::size_t i = 0; i < tail.size(); ++i) groups[kGroups - tail.size() + i] = tail[i];
  IpAddress address{};
  for (std::size_t i = 0; i < kGroups; ++i) {
    address[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
    address[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xff);
  }
  return address;
}

}  // namespace

bool IsIpv4(const IpAddress& address) {
  for (std::size_t i = 0; i < 10; ++i) {
    if (address[i] != 0) return false;
  }
  return address[10] == 0xff && address[11] == 0xff;
}

std::optional<IpAddress> ParseIpAddress(std::string_view text) {
  const std::size_t first = text.find_first_of(".:");
  if (first == std::string_view::npos) return std::nullopt;
  if (text[first] == '.') {
    const auto v4 = parseDotted(text);
    if (!v4) return std::nullopt;
    return mappedFromV4(*v4);
  }
  return parseV6(text);
}

std::string FormatIpAddress(const IpAddress& address) {
  std::string out;
  if (IsIpv4(address)) {
    for (std::size_t i = 12; i < 16; ++i) {
      if (i > 12) out += '.';
      out += std::to_string(address[i]);
    }
    return out;
  }
  std::array<unsigned, kGroups> groups{};
  for (std::size_t i = 0; i < kGroups; ++i) groups[i] = address[2 * i] << 8 | address[2 * i + 1];

  // The longest run of zero groups, the first one on a tie; a lone zero group stays.
  std::size_t best_start = kGroups;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < kGroups;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < kGroups && groups[end] == 0) ++end;
    if (end - i > best_length) {
      best_start = i;
      best_length = end - i;
    }
    i = end;
  }

  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < kGroups; ++i) {
    if (i == best_start) {
      out += "::";
      i += best_length - 1;
      continue;
    }
    if (i > 0 && i != best_start + best_length) out += ':';
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = groups[i] >> shift & 0xf;
      if (digit != 0 || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
  }
  return out;
}

}  // namespace vantrel
