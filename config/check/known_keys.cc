#include "config/check/known_keys.h"

#include <algorithm>
#include <string>

#include "config/check/shown_text.h"

namespace vantrel {

namespace {

bool allOf(std::string_view value, bool (*test)(char)) {
  return std::all_of(value.begin(), value.end(), test);
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The longest ID that a message shows; DNSPod's are a few digits.
constexpr std::size_t kMaxShownId = 12;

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
  const std::string shown =
      value.size() <= kMaxShownId ? singleQuoted(ShownText(value)) : SecretHint(value);
  std::string message = singleQuoted(name);
  message += " is not a number (";
  message += shown;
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

// The longest network interface name: IFNAMSIZ less its terminating NUL.
constexpr std::size_t kMaxInterfaceName = 15;

// A name the kernel would take for a network interface (its dev_valid_name): at most 15 bytes,
// neither "." nor "..", and no '/', ':' or white space. Any other name makes every AAAA record
// fail, each run, to find its address.
std::optional<std::string> interfaceName(std::string_view name, std::string_view value) {
  std::string reason;
  if (value.size() > kMaxInterfaceName) {
    reason = "it is ";
    reason += std::to_string(value.size());
    reason += " bytes long, and an interface name has at most 15";
  } else if (value == "." || value == "..") {
    reason = "'.' and '..' name no interface";
  } else if (value.find_first_of("/: \t\n\v\f\r") != std::string_view::npos) {
    reason = "an interface name holds no '/', ':' or white space";
  } else {
    return std::nullopt;
  }
  std::string message = singleQuoted(name);
  message += " is ";
  message += singleQuoted(ShownText(value));
  message += ", which cannot be the name of a network interface: ";
  message += reason;
  return message;
}

// One line per key.
constexpr KnownKey kKnownKeys[] = {
    {SectionKind::kCommon, "id", true, false, numericId},
    {SectionKind::kCommon, "token", true, true, hexToken},
    // A Tencent Cloud API key, the other login (checked with id and token in config_check.cc).
    {SectionKind::kCommon, "secret_id", false, false, nullptr},
    {SectionKind::kCommon, "secret_key", false, true, nullptr},
    // dnspod.cn or dnspod.com; any other value leaves no login (config_check.cc says so).
    {SectionKind::kCommon, "site", false, false, nullptr},
    // The interface whose global IPv6 address the AAAA records get (unused without them, which
    // config_check.cc says); empty or absent: the IPv6 echo service is asked.
    {SectionKind::kCommon, "ipv6_interface", false, false, interfaceName},
    {SectionKind::kRecord, "domain", true, false, nullptr},
    {SectionKind::kRecord, "prefix", true, false, nullptr},
    // A or AAAA, absent or empty is A; any other value skips the section (config_check.cc says
    // so).
    {SectionKind::kRecord, "type", false, false, nullptr},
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

const KnownKey* FindKnownKey(SectionKind kind, std::string_view name) {
  for (const KnownKey& key : kKnownKeys) {
    if (key.section == kind && key.name == name) return &key;
  }
  return nullptr;
}

}  // namespace vantrel
