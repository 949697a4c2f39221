#include "config/check/key_rules.h"

#include <vector>

#include "config/check/message_parts.h"
#include "config/shown_text.h"

namespace vantrel {

namespace {

using Severity = CheckFinding::Severity;

// Comments stand on lines of their own: "www ; home" is the whole value.
void checkTrailingComment(const SeenKey& key, const KnownKey& known, Findings& findings) {
  for (std::size_t i = 1; i < key.value.size(); ++i) {
    const char c = key.value[i];
    const char before = key.value[i - 1];
    if ((c != ';' && c != '#') || (before != ' ' && before != '\t')) continue;
    const std::string mark(1, c);
    std::string message = "the value of " + InQuotes(key.name);
    // A long value of [common] may be a secret pasted into the wrong key.
    if (known.secret ||
        (known.section == SectionKind::kCommon && key.value.size() > kMaxShownValue)) {
      message += " holds ' " + mark + "'";
    } else {
      message += " is " + InQuotes(key.value);
    }
    findings.Add(
        Severity::kWarning, key.line,
        message + ": a '" + mark + "' after a value starts no comment, it is part of the value");
    return;
  }
}

// A line that begins like a section header but does not end in ']' is read as a key (when it
// holds a space or '=') or skipped.
bool checkBrokenHeader(const SeenKey& key, Findings& findings) {
  if (!key.name.starts_with('[')) return false;
  findings.Add(Severity::kWarning, key.line,
               "this line is no section header: it does not end in ']'");
  return true;
}

}  // namespace

std::optional<MissingKey> FindMissingKey(const SeenFile& file, const SeenSection& section,
                                         std::string_view name, SectionKind kind) {
  if (const SeenKey* key = section.Find(name)) {
    if (!key->value.empty()) return std::nullopt;
    MissingKey missing{key->line, true, ""};
    for (const SeenKey& repeat : section.repeats) {
      if (repeat.name == name && !repeat.value.empty()) {
        missing.detail = "; the value on line " + std::to_string(repeat.line) +
                         " is ignored because the first one counts";
        break;
      }
    }
    return missing;
  }
  const std::string_view wanted[] = {name};
  for (const SeenKey& key : section.keys) {
    if (FindKnownKey(kind, key.name) != nullptr) continue;
    const std::string hint = NearMissHint(key.name, wanted, "key", false);
    if (!hint.empty())
      return MissingKey{key.line, false, "; " + InQuotes(key.name) + " is not read" + hint};
  }
  MissingKey missing{section.line, false, ""};
  if (const SeenKey* early = file.sections.front().Find(name)) {
    missing.detail =
        " (the one on line " + std::to_string(early->line) + " stands before any section header)";
  }
  return missing;
}

void CheckKeys(const SeenSection& section, SectionKind kind, Findings& findings) {
  const std::vector<std::string_view> names = KnownKeyNames(kind);
  for (const SeenKey& key : section.keys) {
    const KnownKey* known = FindKnownKey(kind, key.name);
    if (known == nullptr) {
      if (findings.Explained(key.line) || checkBrokenHeader(key, findings)) continue;
      std::string hint = NearMissHint(key.name, names, "key", false);
      if (hint.empty()) hint = ": " + SectionHeader(section.name) + " takes only " + KeyList(names);
      findings.Add(Severity::kWarning, key.line, InQuotes(key.name) + " is not read" + hint);
      continue;
    }
    if (key.value.empty()) continue;
    if (!key.quoted) checkTrailingComment(key, *known, findings);
    if (known->rule != nullptr) {
      if (const std::optional<std::string> problem = known->rule(key.name, key.value)) {
        findings.Add(known->rule_finds_errors ? Severity::kError : Severity::kWarning, key.line,
                     *problem);
      }
    }
  }
  for (const SeenKey& repeat : section.repeats) {
    if (FindKnownKey(kind, repeat.name) == nullptr) continue;
    findings.Add(Severity::kWarning, repeat.line,
                 InQuotes(repeat.name) + " is set again in " + SectionHeader(section.name) +
                     "; this value is ignored, the first one (line " +
                     std::to_string(section.Find(repeat.name)->line) + ") counts");
  }
}

void CheckKeysBeforeAnyHeader(const SeenSection& section, Findings& findings) {
  for (const SeenKey& key : section.keys) {
    if (findings.Explained(key.line) || checkBrokenHeader(key, findings)) continue;
    std::string message = InQuotes(key.name) + " stands before any section header and is not read";
    if (FindKnownKey(SectionKind::kCommon, key.name) != nullptr) {
      message += " (it belongs under [common])";
    } else if (FindKnownKey(SectionKind::kRecord, key.name) != nullptr) {
      message += " (it belongs in a " + std::string(kRecordSectionForm) + " section)";
    }
    findings.Add(Severity::kWarning, key.line, message);
  }
}

}  // namespace vantrel
