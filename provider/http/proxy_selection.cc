#include "provider/http/proxy_selection.h"

#include <charconv>
#include <cstdlib>
#include <optional>

#include "provider/address/ip_address.h"

namespace vantrel {
namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

std::string_view withoutBrackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

// The upper-case variable when set and not empty, else the lower-case one, else empty.
std::string firstSet(const EnvironmentGetter& environment, const char* upper, const char* lower) {
  for (const char* name : {upper, lower}) {
    const char* value = environment(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// True when the first `bits` bits of `a` and `b` agree.
bool samePrefix(const IpAddress& a, const IpAddress& b, int bits) {
  for (std::size_t i = 0; bits > 0; ++i, bits -= 8) {
    const int mask = bits >= 8 ? 0xff : (0xff << (8 - bits)) & 0xff;
    if ((a[i] & mask) != (b[i] & mask)) return false;
  }
  return true;
}

bool rangeCovers(std::string_view entry, const IpAddress& host) {
  const std::size_t slash = entry.find('/');
  const std::string_view base_text = withoutBrackets(entry.substr(0, slash));
  const std::string_view bits_text = entry.substr(slash + 1);
  const auto base = ParseIpAddress(base_text);
  int bits = -1;
  const auto [end, error] =
      std::from_chars(bits_text.data(), bits_text.data() + bits_text.size(), bits);
  if (!base || error != std::errc() || end != bits_text.data() + bits_text.size()) return false;
  // IPv4 ranges count their bits within the mapped form's last 32.
  const bool v4 = base_text.find(':') == std::string_view::npos;
  const int limit = v4 ? 32 : 128;
  if (bits < 0 || bits > limit) return false;
  return samePrefix(*base, host, bits + (v4 ? 96 : 0));
}

bool entryCovers(std::string_view entry, std::string_view host,
                 const std::optional<IpAddress>& host_address) {
  if (entry == "*") return true;
  if (host_address) {
    if (entry.find('/') != std::string_view::npos) return rangeCovers(entry, *host_address);
    const auto address = ParseIpAddress(withoutBrackets(entry));
    return address && *address == *host_address;
  }
  if (entry.starts_with("*.")) entry.remove_prefix(1);
  if (entry.starts_with(".")) entry.remove_prefix(1);
  if (entry.empty()) return false;
  if (equalsIgnoringAsciiCase(host, entry)) return true;
  return host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
         equalsIgnoringAsciiCase(host.substr(host.size() - entry.size()), entry);
}

std::string_view normalHost(std::string_view host) {
  host = withoutBrackets(host);
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  return host;
}

}  // namespace

EnvironmentGetter ProcessEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

bool IsLoopbackHost(std::string_view host) {
  host = normalHost(host);
  if (equalsIgnoringAsciiCase(host, "localhost")) return true;
  const auto address = ParseIpAddress(host);
  if (!address) return false;
  static const IpAddress kLoopbackV4 = *ParseIpAddress("127.0.0.0");
  static const IpAddress kLoopbackV6 = *ParseIpAddress("::1");
  return samePrefix(*address, kLoopbackV4, 96 + 8) || *address == kLoopbackV6;
}

bool NoProxyCovers(std::string_view no_proxy, std::string_view host) {
  host = normalHost(host);
  const auto host_address = ParseIpAddress(host);
  constexpr std::string_view kSeparators = ", \t\r\n";
  while (!no_proxy.empty()) {
    const std::size_t start = no_proxy.find_first_not_of(kSeparators);
    if (start == std::string_view::npos) break;
    no_proxy.remove_prefix(start);
    const std::size_t end = no_proxy.find_first_of(kSeparators);
    if (entryCovers(no_proxy.substr(0, end), host, host_address)) return true;
    if (end == std::string_view::npos) break;
    no_proxy.remove_prefix(end);
  }
  return false;
}

std::string SelectProxy(std::string_view scheme, std::string_view host,
                        const EnvironmentGetter& environment) {
  std::string proxy;
  if (scheme == "http") {
    proxy = firstSet(environment, "HTTP_PROXY", "http_proxy");
  } else if (scheme == "https") {
    proxy = firstSet(environment, "HTTPS_PROXY", "https_proxy");
  }
  if (proxy.empty() || IsLoopbackHost(host)) return {};
  if (NoProxyCovers(firstSet(environment, "NO_PROXY", "no_proxy"), host)) return {};
  return proxy;
}

}  // namespace vantrel
