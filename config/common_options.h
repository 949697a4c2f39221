// The values of [common] that shape the service's schedule and its reports rather than the login:
// `recheck` (how often the records are listed although the address is unchanged) and the
// heartbeat URLs. The daemon and the configuration check read them with these functions alike.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// How often the records are listed when the address has not changed, unless `recheck` says
// otherwise: hourly, 24 lists a day per record.
inline constexpr std::chrono::seconds kDefaultRecheck = std::chrono::hours(1);
// The shortest and the longest interval that `recheck` takes.
inline constexpr std::chrono::seconds kMinRecheck = std::chrono::minutes(1);
inline constexpr std::chrono::seconds kMaxRecheck = std::chrono::hours(24 * 7);

// What a value of `recheck` means: a number with the unit s, m or h ("90s", "30m", "6h") between
// kMinRecheck and kMaxRecheck, or "off". `interval` is nullopt for "off"; for an empty value it
// is kDefaultRecheck, and so it is for a value that cannot be used, for which `fault` says why.
struct RecheckValue {
  std::optional<std::chrono::seconds> interval = kDefaultRecheck;
  std::string fault{};
};
RecheckValue ParseRecheck(std::string_view text);

// Why `url` cannot serve as a heartbeat URL, or empty when it can: it must be "https://" (in any
// case) followed by a host, and hold no white space or control character.
std::string HeartbeatUrlFault(std::string_view url);

// What of a heartbeat URL may be shown: its scheme and host ("https://hc-ping.com"), never the
// path or query, which carry the secret; printable characters only, at most 60 of them.
std::string UrlSchemeAndHost(std::string_view url);

}  // namespace vantrel
