// Every key that vantrel reads from its configuration file, and what the check knows of each.
// The table lives in known_keys.cc: teaching the check a new key is one line there.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The kinds of section that vantrel reads: [common] and the record sections (domain<LABEL>).
enum class SectionKind { kCommon, kRecord };

// A rule for a key's non-empty value: the finding's text when the value looks wrong, or nothing.
// `name` is the key; a rule never shows a value of [common] beyond ShownValue, and a rule for a
// secret key never shows the value at all.
using ValueRule = std::optional<std::string> (*)(std::string_view name, std::string_view value);

struct KnownKey {
  SectionKind section;
  std::string_view name;
  // The section does not count without a non-empty value for this key.
  bool required;
  // The value is never shown in a message (SecretHint at most).
  bool secret;
  // Checks a non-empty value; null when any value will do.
  ValueRule rule;
  // What `rule` finds fault with is a value the daemon cannot use: an error, not a warning.
  bool rule_finds_errors;
};

// The table, in the order in which messages list the keys.
std::span<const KnownKey> KnownKeys();

// The names of the keys that a section of `kind` reads, in table order.
std::vector<std::string_view> KnownKeyNames(SectionKind kind);

// The names of the keys that a section of `kind` needs, in table order.
std::vector<std::string_view> RequiredKeyNames(SectionKind kind);

// The entry for `name` in a section of `kind`, or null when vantrel does not read that key there.
const KnownKey* FindKnownKey(SectionKind kind, std::string_view name);

}  // namespace vantrel
