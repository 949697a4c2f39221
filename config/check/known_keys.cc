#include "config/check/known_keys.h"

#include <algorithm>
#include <string>

#include "config/common_options.h"
#include "config/config.h"
#include "config/shown_text.h"

namespace vantrel {

namespace {

bool allOf(std::string_view value, bool (*test)(char)) {
  return std::all_of(value.begin(), value.end(), test);
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// DNSPod's console issues an API token as a numeric ID and a 32-character hexadecimal token.
// Anything else is only a warning: the daemon sends whatever the file says.
// `text` in single quotes. Appended piece by piece: GCC 12's -Wrestrict misjudges the inlined
// operator+(const char*, std::string&&) at -O2 (GCC bug 105329).
std::string singleQuoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += text;
  quoted += '\'';
  return quoted;
}

std::optional<std::string> numericId(std::string_view name, std::string_view value) {
  if (allOf(value, isDigit)) return std::nullopt;
  // A long value may well be the token, written into the wrong key: it is not shown.
  std::string message = singleQuoted(name);
  message += " is not a number (";
  message += ShownValue(value);
  message += "): DNSPod's API token IDs are numbers";
  return message;
}

std::optional<std::string> hexToken(std::string_view name, std::string_view value) {
  if (value.size() == 32 && allOf(value, isHexDigit)) return std::nullopt;
  std::string message = singleQuoted(name);
  message += " is not 32 hexadecimal characters, as DNSPod's API tokens are (";
  message += SecretHint(value);
  message += ")";
  return message;
}

// A name the kernel would take for a network interface (InterfaceNameFault). Any other name
// makes every record of the interface's family fail, each run, to find its address.
std::optional<std::string> interfaceName(std::string_view name, std::string_view value) {
  const std::string fault = InterfaceNameFault(value);
  if (fault.empty()) return std::nullopt;
  std::string message = singleQuoted(name);
  message += " cannot be the name of a network interface (";
  message += ShownValue(value);
  message += "): ";
  message += fault;
  return message;
}

// A line's name in `line` that looks like a line's id ("10=0"): digits, and '=' at most. The
// daemon looks for a line of that name and finds none.
std::optional<std::string> lineName(std::string_view name, std::string_view value) {
  if (value.find_first_not_of("0123456789=") != std::string_view::npos) return std::nullopt;
  std::string message = singleQuoted(name);
  message += " is ";
  message += singleQuoted(ShownText(value));
  message += ", which looks like a line's id: write it as 'line_id', or write the line's name";
  return message;
}

// A line's id in `line_id` without a digit, like a line's name ("电信"); ids are "0", "10=0".
std::optional<std::string> lineId(std::string_view name, std::string_view value) {
  if (value.find_first_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::string message = singleQuoted(name);
  message += " is ";
  message += singleQuoted(ShownText(value));
  message +=
      ", which looks like a line's name: write it as 'line', or write the line's id (0, "
      "10=0, ...)";
  return message;
}

// An interval the schedule can use (ParseRecheck); the daemon would check hourly instead.
std::optional<std::string> recheckInterval(std::string_view name, std::string_view value) {
  const RecheckValue recheck = ParseRecheck(value);
  if (recheck.fault.empty()) return std::nullopt;
  std::string message = singleQuoted(name);
  message += " cannot be used (";
  message += ShownValue(value);
  message += "): ";
  message += recheck.fault;
  return message;
}

// An HTTPS URL with a host (HeartbeatUrlFault); the daemon fetches no other. Only its scheme and
// host are shown: the rest is the secret that lets anyone ping in vantrel's name.
std::optional<std::string> heartbeatUrl(std::string_view name, std::string_view value) {
  const std::string fault = HeartbeatUrlFault(value);
  if (fault.empty()) return std::nullopt;
  std::string message = singleQuoted(name);
  message += " is not used (";
  message += UrlSchemeAndHost(value);
  message += "...): ";
  message += fault;
  return message;
}

// Every URL of an echo list is HTTPS (EchoUrlFault): the daemon asks no other, and a list of
// none leaves the family without an address.
std::optional<std::string> echoList(std::string_view name, std::string_view value) {
  const std::vector<std::string> urls = SplitEchoList(value);
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const std::string fault = EchoUrlFault(urls[i]);
    if (fault.empty()) continue;
    std::string message = singleQuoted(name);
    message += ": URL ";
    message += std::to_string(i + 1);
    message += " of ";
    message += std::to_string(urls.size());
    message += " (";
    message += ShownValue(urls[i]);
    message += ") is not asked: ";
    message += fault;
    return message;
  }
  return std::nullopt;
}

// One line per key.
constexpr KnownKey kKnownKeys[] = {
    {SectionKind::kCommon, "id", true, false, numericId, false},
    {SectionKind::kCommon, "token", true, true, hexToken, false},
    // A Tencent Cloud API key, the other login (checked with id and token in common_rules.cc,
    // which also says when either half is not IsApiKeyText).
    {SectionKind::kCommon, "secret_id", false, false, nullptr, false},
    {SectionKind::kCommon, "secret_key", false, true, nullptr, false},
    // dnspod.cn or dnspod.com; any other value leaves no login (common_rules.cc says so).
    {SectionKind::kCommon, "site", false, false, nullptr, false},
    // The interface whose global IPv6 address the AAAA records get (unused without them, which
    // common_rules.cc says); empty or absent: the IPv6 echo service is asked.
    {SectionKind::kCommon, "ipv6_interface", false, false, interfaceName, true},
    // The interface whose public IPv4 address the A records get (unused without them, which
    // common_rules.cc says); empty or absent: the IPv4 echo service is asked.
    {SectionKind::kCommon, "ipv4_interface", false, false, interfaceName, true},
    // The echo services asked for the IPv4 and the IPv6 address, in place of the compiled-in
    // ones (unused where an interface gives the family's address, which common_rules.cc says).
    {SectionKind::kCommon, "ip_echo", false, false, echoList, true},
    {SectionKind::kCommon, "ipv6_echo", false, false, echoList, true},
    // How often the records are listed although the address is unchanged; empty or absent:
    // hourly.
    {SectionKind::kCommon, "recheck", false, false, recheckInterval, true},
    // Fetched after runs that kept every record, and after runs that failed one.
    {SectionKind::kCommon, "heartbeat_url", false, true, heartbeatUrl, true},
    {SectionKind::kCommon, "heartbeat_fail_url", false, true, heartbeatUrl, true},
    {SectionKind::kRecord, "domain", true, false, nullptr, false},
    {SectionKind::kRecord, "prefix", true, false, nullptr, false},
    // A or AAAA, absent or empty is A; any other value skips the section (record_rules.cc says
    // so).
    {SectionKind::kRecord, "type", false, false, nullptr, false},
    // Which record of that name and type (config/record_choice.h; record_rules.cc says which
    // combinations skip the section).
    {SectionKind::kRecord, "line", false, false, lineName, false},
    {SectionKind::kRecord, "line_id", false, false, lineId, false},
    {SectionKind::kRecord, "record_id", false, false, nullptr, false},
    // AAAA records only: another host's interface identifier, whose address on this host's
    // network the record gets; a value the daemon cannot use skips the section (record_rules.cc
    // says so).
    {SectionKind::kRecord, "ipv6_host", false, false, nullptr, false},
};

}  // namespace

std::span<const KnownKey> KnownKeys() { return kKnownKeys; }

std::vector<std::string_view> KnownKeyNames(SectionKind kind) {
  std::vector<std::string_view> names;
  for (const KnownKey& key : kKnownKeys) {
    if (key.section == kind) names.push_back(key.name);
  }
  return names;
}

std::vector<std::string_view> RequiredKeyNames(SectionKind kind) {
  std::vector<std::string_view> names;
  for (const KnownKey& key : kKnownKeys) {
    if (key.section == kind && key.required) names.push_back(key.name);
  }
  return names;
}

const KnownKey* FindKnownKey(SectionKind kind, std::string_view name) {
  for (const KnownKey& key : kKnownKeys) {
    if (key.section == kind && key.name == name) return &key;
  }
  return nullptr;
}

}  // namespace vantrel
