#include "config/check/record_rules.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "config/check/key_rules.h"
#include "config/check/known_keys.h"
#include "config/check/message_parts.h"
#include "config/near_miss.h"
#include "config/record_choice.h"
#include "support/text.h"

namespace vantrel {

namespace {

using Severity = CheckFinding::Severity;

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
  }
  return true;
}

// Why a section whose name is not a record section's may have been meant as one, with the name
// it was likely meant to have; nothing when it does not look like one.
struct RecordLookAlike {
  std::string reason;
  std::string meant;  // a name that would count, or empty
};

std::optional<RecordLookAlike> recordLookAlike(const SeenSection& section,
                                               const NamePattern& record) {
  const std::string_view name = section.name;
  const bool holds_record_keys =
      std::any_of(section.keys.begin(), section.keys.end(), [](const SeenKey& key) {
        return !NearestName(key.name, KnownKeyNames(SectionKind::kRecord)).empty() ||
               FindKnownKey(SectionKind::kRecord, key.name) != nullptr;
      });
  const bool named_like_one =
      startsWithIgnoringCase(name, "domain") || name.find('<') != std::string_view::npos;
  if (!named_like_one && !holds_record_keys) return std::nullopt;

  RecordLookAlike look;
  if (startsWithIgnoringCase(name, "domain")) {
    const std::string_view after = name.substr(6);
    const std::string_view rest = TrimSpace(after);
    std::string label(rest.starts_with('<') ? rest.substr(1) : rest);
    if (label.ends_with('>')) label.pop_back();
    if (!label.empty()) look.meant = "domain<" + label + ">";
    if (!name.starts_with("domain")) {
      look.reason = "section names are case-sensitive";
    } else if (rest.starts_with('<') && rest.size() != after.size()) {
      look.reason = "nothing may stand between 'domain' and '<'";
    } else if (rest == "<>") {
      look.reason = "the label between '<' and '>' is empty";
    } else if (!rest.starts_with('<')) {
      look.reason = "a record section is named " + std::string(kRecordSectionForm);
    } else {
      look.reason = "the name must end in '>'";
    }
  } else {
    std::string_view label = name;
    if (label.starts_with('<')) label.remove_prefix(1);
    if (label.ends_with('>')) label.remove_suffix(1);
    if (!label.empty()) look.meant = "domain<" + std::string(label) + ">";
    look.reason = "a record section is named " + std::string(kRecordSectionForm);
  }
  if (!look.meant.empty() && !record.FindsMatchIn(look.meant)) look.meant.clear();
  return look;
}

// The daemon skips a section whose type it does not know. An error although the daemon runs
// the other records: a type is written on purpose, and a record meant to count would
// otherwise go unmaintained without a word.
void checkRecordType(const SeenSection& section, Findings& findings,
                     RecordsNotCounted& not_counted) {
  const SeenKey* type = section.Find("type");
  if (type == nullptr || RecordTypeFromText(std::string(type->value))) return;
  const std::string_view known[] = {RecordTypeName(RecordType::kA),
                                    RecordTypeName(RecordType::kAAAA)};
  std::string message = SectionHeader(section.name) + " is skipped: 'type' must be " +
                        InQuotes(known[0]) + " or " + InQuotes(known[1]) + ", not " +
                        InQuotes(type->value);
  const std::string_view nearest = NearestName(type->value, known);
  if (DiffersOnlyInCase(type->value, nearest)) {
    message += "; record types are case-sensitive (write " + InQuotes(nearest) + ")";
  } else if (!nearest.empty()) {
    message += " (did you mean " + InQuotes(nearest) + "?)";
  }
  findings.Add(Severity::kError, type->line, message);
  not_counted.Add(section.line);
}

// The daemon skips a section whose choice of record it cannot use (FindChoiceFault): an error
// for the same reason as a type it does not know.
void checkRecordChoice(const SeenSection& section, Findings& findings,
                       RecordsNotCounted& not_counted) {
  const auto read = [&section](std::string_view key) -> std::optional<std::string> {
    const SeenKey* found = section.Find(key);
    if (found == nullptr) return std::nullopt;
    return std::string(found->value);
  };
  const WrittenChoice written{read(kLineKey), read(kLineIdKey), read(kRecordIdKey)};
  const std::optional<ChoiceFault> fault = FindChoiceFault(written);
  if (!fault) return;
  findings.Add(Severity::kError, section.Find(fault->key)->line,
               SectionHeader(section.name) + " is skipped: " + fault->reason);
  not_counted.Add(section.line);
}

// The daemon skips a section whose ipv6_host it cannot use (Ipv6HostFault), or that gives one
// to an A record: publishing this host's address for the other host would be wrong. An error,
// as for the type.
void checkIpv6Host(const SeenSection& section, Findings& findings, RecordsNotCounted& not_counted) {
  const SeenKey* host = section.Find("ipv6_host");
  if (host == nullptr || host->value.empty()) return;
  const std::string value(host->value);
  std::string why = Ipv6HostFault(value);
  if (why.empty()) {
    const SeenKey* type = section.Find("type");
    if (type != nullptr && RecordTypeFromText(std::string(type->value)) == RecordType::kAAAA) {
      return;
    }
    if (type != nullptr && !RecordTypeFromText(std::string(type->value))) return;  // said already
    why = "it is for AAAA records ('type = AAAA'), the address of another host on this network";
  }
  findings.Add(
      Severity::kError, host->line,
      SectionHeader(section.name) + " is skipped: 'ipv6_host' is " + InQuotes(value) + ": " + why);
  not_counted.Add(section.line);
}

}  // namespace

void CheckRecordSection(const SeenFile& file, const SeenSection& section, Findings& findings,
                        RecordsNotCounted& not_counted) {
  for (const KnownKey& known : KnownKeys()) {
    if (known.section != SectionKind::kRecord || !known.required) continue;
    if (const std::optional<MissingKey> missing =
            FindMissingKey(file, section, known.name, SectionKind::kRecord)) {
      findings.Add(Severity::kWarning, missing->line,
                   SectionHeader(section.name) + " is skipped: " +
                       (missing->empty ? InQuotes(known.name) + " is empty"
                                       : "it has no " + InQuotes(known.name)) +
                       missing->detail);
      not_counted.Add(section.line);
    }
  }
  checkRecordType(section, findings, not_counted);
  checkRecordChoice(section, findings, not_counted);
  checkIpv6Host(section, findings, not_counted);
  CheckKeys(section, SectionKind::kRecord, findings);
}

void CheckUnreadSection(const SeenSection& section, const NamePattern& record, Findings& findings,
                        RecordsNotCounted& not_counted) {
  std::string message = SectionHeader(section.name) + " is ";
  if (const std::optional<RecordLookAlike> look = recordLookAlike(section, record)) {
    message += "not a record section and is ignored: " + look->reason;
    if (!look->meant.empty()) message += " (did you mean " + SectionHeader(look->meant) + "?)";
    not_counted.Add(section.line);
  } else {
    message +=
        "ignored: vantrel reads only [common] and " + std::string(kRecordSectionForm) + " sections";
  }
  findings.Add(Severity::kWarning, section.line, message);
}

void CheckSomeRecordCounts(const Config& config, const RecordsNotCounted& not_counted,
                           Findings& findings) {
  if (!config.DomainList.empty()) return;
  const std::vector<int>& lines = not_counted.Lines();
  std::string message =
      "no record section counts, so there is nothing to update: vantrel needs a " +
      std::string(kRecordSectionForm) + " section with " +
      KeyList(RequiredKeyNames(SectionKind::kRecord));
  if (!lines.empty()) {
    message += lines.size() == 1 ? "; the section on line " : "; the sections on lines ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) message += i + 1 == lines.size() ? " and " : ", ";
      message += std::to_string(lines[i]);
    }
    message += lines.size() == 1 ? " looks like a record but does not count"
                                 : " look like records but do not count";
  }
  findings.Add(Severity::kError, 0, message);
}

}  // namespace vantrel
