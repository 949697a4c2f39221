// IP address text: a parser that accepts IPv4 (decimal fields, leading zeros allowed) and
// IPv6 (RFC 4291 text forms, no zone), and a formatter for the canonical form (RFC 5952;
// IPv4 and IPv4-mapped addresses as dotted decimal).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// 16 bytes; IPv4 addresses are held IPv4-mapped (::ffff:a.b.c.d).
using IpAddress = std::array<std::uint8_t, 16>;

// Parses `text` (no surrounding white space). The first '.' or ':' decides the form.
std::optional<IpAddress> ParseIpAddress(std::string_view text);

// True for an IPv4 address (held IPv4-mapped).
bool IsIpv4(const IpAddress& address);

// Canonical text: dotted decimal for IPv4-mapped addresses, otherwise eight lower-case hex
// groups with the longest run (first on a tie) of two or more zero groups written "::".
std::string FormatIpAddress(const IpAddress& address);

}  // namespace vantrel
