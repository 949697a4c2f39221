#include "config/check/config_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "config/check/known_keys.h"
#include "config/config.h"
#include "config/near_miss.h"
#include "config/shown_text.h"
#include "ini/ini_document.h"
#include "ini/ini_line.h"
#include "ini/name_pattern.h"
#include "ini/read_file.h"
#include "support/text.h"
#include "support/utf8.h"

namespace vantrel {

namespace {

using Severity = CheckFinding::Severity;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRecordSectionForm = "[domain<LABEL>]";

// One key as the reader met it.
struct SeenKey {
  std::string_view name;
  std::string_view value;
  bool quoted = false;
  int line = 0;
};

// One section as the reader met it: its first header and its keys, in the reader's own order.
struct SeenSection {
  std::string_view name;         // empty for the part before any header
  int line = 0;                  // the first header's line; 0 for the part before any header
  std::vector<SeenKey> keys;     // first occurrences: the ones the reader keeps
  std::vector<SeenKey> repeats;  // later occurrences, which the reader ignores
  std::map<std::string_view, std::size_t> positions;  // key -> its place in `keys`

  const SeenKey* Find(std::string_view key) const {
    const auto it = positions.find(key);
    return it == positions.end() ? nullptr : &keys[it->second];
  }
};

// The file as the reader walks it, with the line of everything it meets.
struct SeenFile {
  std::vector<SeenSection> sections;                      // [0] is the part before any header
  std::vector<std::pair<int, std::string_view>> ignored;  // lines the reader skips, trimmed
};

SeenFile walk(std::string_view text) {
  SeenFile file;
  file.sections.emplace_back();
  std::map<std::string_view, std::size_t> index;
  std::size_t current = 0;
  ForEachIniLine(text, [&](int number, std::string_view raw) {
    const IniLine line = ReadIniLine(raw);
    if (line.kind == IniLine::Kind::kHeader) {
      const auto [it, added] = index.try_emplace(line.name, file.sections.size());
      if (added) file.sections.push_back(SeenSection{line.name, number, {}, {}, {}});
      current = it->second;
    } else if (line.kind == IniLine::Kind::kEntry) {
      SeenSection& section = file.sections[current];
      const SeenKey key{line.name, line.value, line.quoted, number};
      if (section.positions.try_emplace(key.name, section.keys.size()).second) {
        section.keys.push_back(key);
      } else {
        section.repeats.push_back(key);
      }
    } else if (line.kind == IniLine::Kind::kIgnored) {
      file.ignored.emplace_back(number, line.text);
    }
  });
  return file;
}

std::string inQuotes(std::string_view text) { return "'" + ShownText(text) + "'"; }
std::string header(std::string_view name) { return "[" + ShownText(name) + "]"; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
  }
  return true;
}

// "'a'", "'a' and 'b'", "'a', 'b' and 'c'".
std::string listOfKeys(const std::vector<std::string_view>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += inQuotes(names[i]);
  }
  return list;
}

// The keys that a section of `kind` needs, in table order.
std::vector<std::string_view> requiredKeyNames(SectionKind kind) {
  std::vector<std::string_view> names;
  for (const KnownKey& key : KnownKeys()) {
    if (key.section == kind && key.required) names.push_back(key.name);
  }
  return names;
}

// Why `name` is not one of `candidates`, when it is close to one: " (did you mean 'token'?)"
// or ", key names are case-sensitive (write 'token')"; empty when it is close to none.
std::string nearMissHint(std::string_view name, std::span<const std::string_view> candidates,
                         std::string_view what, bool brackets) {
  const std::string_view nearest = NearestName(name, candidates);
  if (nearest.empty()) return "";
  const std::string shown = brackets ? header(nearest) : inQuotes(nearest);
  if (DiffersOnlyInCase(name, nearest)) {
    return ", " + std::string(what) + " names are case-sensitive (write " + shown + ")";
  }
  return " (did you mean " + shown + "?)";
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

// Builds the findings for one text.
class Checker {
 public:
  explicit Checker(std::string_view text)
      : text_(text), file_(walk(text)), record_(kRecordSectionPattern) {
    document_.LoadText(text);
    config_ = ConfigFromDocument(document_);
  }

  CheckReport Run() {
    checkByteOrderMark();
    checkSections();
    checkLoginAndRecords();
    checkIgnoredLines();
    for (const DomainConfig& record : config_.DomainList) {
      std::string name = ShownText(record.Prefix + "." + record.Domain, SIZE_MAX);
      if (record.Type != RecordType::kA) {
        name += " (";
        name += RecordTypeName(record.Type);
        name += ")";
      }
      report_.records.push_back(std::move(name));
    }
    return std::move(report_);
  }

 private:
  void add(Severity severity, int line, std::string message) {
    report_.findings.push_back(CheckFinding{severity, line, std::move(message)});
    if (line > 0) explained_.insert(line);
  }
  bool explained(int line) const { return explained_.contains(line); }

  // A byte-order mark is no white space to the reader: it sticks to the first line.
  void checkByteOrderMark() {
    if (!text_.starts_with(kByteOrderMark)) return;
    std::string_view first = text_.substr(kByteOrderMark.size());
    first = first.substr(0, first.find('\n'));
    const IniLine line = ReadIniLine(first);
    std::string message = "a byte-order mark starts the file and ";
    if (line.kind == IniLine::Kind::kHeader) {
      hidden_header_ = line.name;
      message += "hides the section header " + header(line.name) + " on this line";
    } else {
      message += "becomes part of this line";
    }
    add(Severity::kWarning, 1, message + "; save the file as UTF-8 without a byte-order mark");
  }

  void checkSections() {
    for (const SeenSection& section : file_.sections) {
      if (section.line == 0) {
        checkKeysBeforeAnyHeader(section);
      } else if (section.name == kCommonSection) {
        common_ = &section;
      } else if (record_.FindsMatchIn(section.name)) {
        checkRecordSection(section);
      } else {
        checkIgnoredSection(section);
      }
    }
    if (common_ != nullptr) {
      checkLogin(*common_);
      checkKeys(*common_, SectionKind::kCommon);
      checkIpv6Interface(*common_);
    }
  }

  // The interface serves the AAAA records alone.
  void checkIpv6Interface(const SeenSection& common) {
    const SeenKey* interface = common.Find("ipv6_interface");
    if (interface == nullptr || interface->value.empty() || config_.HasRecords(RecordType::kAAAA)) {
      return;
    }
    add(Severity::kWarning, interface->line,
        "'ipv6_interface' is not used: no AAAA record counts (a " +
            std::string(kRecordSectionForm) + " section with 'type = AAAA')");
  }

  // The login is id and token, or a Tencent Cloud API key (secret_id and secret_key); the
  // missing half of the kind the file has started on is the error.
  void checkLogin(const SeenSection& common) {
    const bool key_started =
        common.Find("secret_id") != nullptr || common.Find("secret_key") != nullptr;
    const bool token_started = common.Find("id") != nullptr || common.Find("token") != nullptr;
    if (config_.UsesToken() && !config_.SecretId.empty() && !config_.SecretKey.empty()) {
      add(Severity::kWarning, common.Find("secret_id")->line,
          "the API key ('secret_id', 'secret_key') is ignored: 'id' and 'token' are used");
    }
    if (const SeenKey* site = common.Find("site");
        site != nullptr && config_.Site == DnspodSite::kUnknown) {
      add(Severity::kError, site->line,
          "'site' is " + ShownValue(site->value) + ", so there is no login: vantrel knows '" +
              kSiteChina + "' and '" + kSiteInternational + "'");
    }
    if (!config_.UsesToken()) checkApiKeyText(common);
    if (key_started && !token_started) {
      for (const std::string_view name : {"secret_id", "secret_key"}) {
        if (const std::optional<MissingKey> missing =
                missingKey(common, name, SectionKind::kCommon)) {
          add(Severity::kError, missing->line,
              (missing->empty ? inQuotes(name) + " is empty"
                              : "no " + inQuotes(name) + " in [common]") +
                  ", so there is no login" + missing->detail);
        }
      }
      return;
    }
    for (const KnownKey& known : KnownKeys()) {
      if (known.section != SectionKind::kCommon || !known.required) continue;
      if (const std::optional<MissingKey> missing =
              missingKey(common, known.name, SectionKind::kCommon)) {
        add(Severity::kError, missing->line,
            (missing->empty ? inQuotes(known.name) + " is empty"
                            : "no " + inQuotes(known.name) + " in [common]") +
                ", so there is no login" + missing->detail);
      }
    }
  }

  // The daemon takes an API key only when both halves are made of what Tencent Cloud makes them
  // of (IsApiKeyText). Where the first other character stands, and which it is unless the key
  // is the secret one.
  void checkApiKeyText(const SeenSection& common) {
    for (const std::string_view name : {"secret_id", "secret_key"}) {
      const SeenKey* key = common.Find(name);
      if (key == nullptr || key->value.empty() || IsApiKeyText(key->value)) continue;
      std::size_t chars = 0;
      std::size_t at = 0;
      std::string other;
      for (std::size_t pos = 0; pos < key->value.size(); ++chars) {
        const std::size_t length = DecodeUtf8(key->value, pos).length;
        const std::string_view c = key->value.substr(pos, length);
        if (other.empty() && !IsApiKeyText(c)) {
          at = chars + 1;
          other = ShownText(c);
        }
        pos += length;
      }
      const bool secret = FindKnownKey(SectionKind::kCommon, name)->secret;
      add(Severity::kError, key->line,
          inQuotes(name) + " holds " +
              (secret ? std::string("a character other than a letter or digit")
                      : "'" + other + "'") +
              " (character " + std::to_string(at) + " of " + std::to_string(chars) +
              "), so there is no login: Tencent Cloud makes the SecretId and the SecretKey of "
              "letters and digits");
    }
  }

  void checkKeysBeforeAnyHeader(const SeenSection& section) {
    for (const SeenKey& key : section.keys) {
      if (explained(key.line) || checkBrokenHeader(key)) continue;
      std::string message =
          inQuotes(key.name) + " stands before any section header and is not read";
      if (FindKnownKey(SectionKind::kCommon, key.name) != nullptr) {
        message += " (it belongs under [common])";
      } else if (FindKnownKey(SectionKind::kRecord, key.name) != nullptr) {
        message += " (it belongs in a " + std::string(kRecordSectionForm) + " section)";
      }
      add(Severity::kWarning, key.line, message);
    }
  }

  // A section that the daemon skips: one that differs from [common] in case or spelling (an
  // error when there is no [common] at all, said once the whole file has been seen), one that
  // looks like a record section, or any other.
  void checkIgnoredSection(const SeenSection& section) {
    const std::string_view common[] = {kCommonSection};
    if (!NearestName(section.name, common).empty()) {
      common_look_alikes_.push_back(&section);
      return;
    }
    std::string message = header(section.name) + " is ";
    if (const std::optional<RecordLookAlike> look = recordLookAlike(section, record_)) {
      message += "not a record section and is ignored: " + look->reason;
      if (!look->meant.empty()) message += " (did you mean " + header(look->meant) + "?)";
      not_counted_records_.push_back(section.line);
    } else {
      message += "ignored: vantrel reads only [common] and " + std::string(kRecordSectionForm) +
                 " sections";
    }
    add(Severity::kWarning, section.line, message);
  }

  // Why the required key `name` of `section` does not count, when it does not.
  struct MissingKey {
    int line = 0;        // the line to point at
    bool empty = false;  // the key is there, with an empty value (else it is absent)
    std::string detail;  // what more there is to say, starting with "," or ";", or empty
  };

  std::optional<MissingKey> missingKey(const SeenSection& section, std::string_view name,
                                       SectionKind kind) {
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
      const std::string hint = nearMissHint(key.name, wanted, "key", false);
      if (!hint.empty())
        return MissingKey{key.line, false, "; " + inQuotes(key.name) + " is not read" + hint};
    }
    MissingKey missing{section.line, false, ""};
    if (const SeenKey* early = file_.sections.front().Find(name)) {
      missing.detail =
          " (the one on line " + std::to_string(early->line) + " stands before any section header)";
    }
    return missing;
  }

  void checkRecordSection(const SeenSection& section) {
    for (const KnownKey& known : KnownKeys()) {
      if (known.section != SectionKind::kRecord || !known.required) continue;
      if (const std::optional<MissingKey> missing =
              missingKey(section, known.name, SectionKind::kRecord)) {
        add(Severity::kWarning, missing->line,
            header(section.name) + " is skipped: " +
                (missing->empty ? inQuotes(known.name) + " is empty"
                                : "it has no " + inQuotes(known.name)) +
                missing->detail);
        notCounted(section);
      }
    }
    checkRecordType(section);
    checkKeys(section, SectionKind::kRecord);
  }

  void notCounted(const SeenSection& section) {
    if (not_counted_records_.empty() || not_counted_records_.back() != section.line) {
      not_counted_records_.push_back(section.line);
    }
  }

  // The daemon skips a section whose type it does not know. An error although the daemon runs
  // the other records: a type is written on purpose, and a record meant to count would
  // otherwise go unmaintained without a word.
  void checkRecordType(const SeenSection& section) {
    const SeenKey* type = section.Find("type");
    if (type == nullptr || RecordTypeFromText(std::string(type->value))) return;
    const std::string_view known[] = {RecordTypeName(RecordType::kA),
                                      RecordTypeName(RecordType::kAAAA)};
    std::string message = header(section.name) + " is skipped: 'type' must be " +
                          inQuotes(known[0]) + " or " + inQuotes(known[1]) + ", not " +
                          inQuotes(type->value);
    const std::string_view nearest = NearestName(type->value, known);
    if (DiffersOnlyInCase(type->value, nearest)) {
      message += "; record types are case-sensitive (write " + inQuotes(nearest) + ")";
    } else if (!nearest.empty()) {
      message += " (did you mean " + inQuotes(nearest) + "?)";
    }
    add(Severity::kError, type->line, message);
    notCounted(section);
  }

  // The keys of a section that the daemon reads: unknown ones, repeated ones, and the values of
  // known ones.
  void checkKeys(const SeenSection& section, SectionKind kind) {
    const std::vector<std::string_view> names = KnownKeyNames(kind);
    for (const SeenKey& key : section.keys) {
      const KnownKey* known = FindKnownKey(kind, key.name);
      if (known == nullptr) {
        if (explained(key.line) || checkBrokenHeader(key)) continue;
        std::string hint = nearMissHint(key.name, names, "key", false);
        if (hint.empty()) hint = ": " + header(section.name) + " takes only " + listOfKeys(names);
        add(Severity::kWarning, key.line, inQuotes(key.name) + " is not read" + hint);
        continue;
      }
      if (key.value.empty()) continue;
      if (!key.quoted) checkTrailingComment(key, *known);
      if (known->rule != nullptr) {
        if (const std::optional<std::string> problem = known->rule(key.name, key.value)) {
          add(known->rule_finds_errors ? Severity::kError : Severity::kWarning, key.line, *problem);
        }
      }
    }
    for (const SeenKey& repeat : section.repeats) {
      if (FindKnownKey(kind, repeat.name) == nullptr) continue;
      add(Severity::kWarning, repeat.line,
          inQuotes(repeat.name) + " is set again in " + header(section.name) +
              "; this value is ignored, the first one (line " +
              std::to_string(section.Find(repeat.name)->line) + ") counts");
    }
  }

  // Comments stand on lines of their own: "www ; home" is the whole value.
  void checkTrailingComment(const SeenKey& key, const KnownKey& known) {
    for (std::size_t i = 1; i < key.value.size(); ++i) {
      const char c = key.value[i];
      const char before = key.value[i - 1];
      if ((c != ';' && c != '#') || (before != ' ' && before != '\t')) continue;
      const std::string mark(1, c);
      std::string message = "the value of " + inQuotes(key.name);
      // A long value of [common] may be a secret pasted into the wrong key.
      if (known.secret ||
          (known.section == SectionKind::kCommon && key.value.size() > kMaxShownValue)) {
        message += " holds ' " + mark + "'";
      } else {
        message += " is " + inQuotes(key.value);
      }
      add(Severity::kWarning, key.line,
          message + ": a '" + mark + "' after a value starts no comment, it is part of the value");
      return;
    }
  }

  // A line that begins like a section header but does not end in ']' is read as a key (when it
  // holds a space or '=') or skipped.
  bool checkBrokenHeader(const SeenKey& key) {
    if (!key.name.starts_with('[')) return false;
    add(Severity::kWarning, key.line, "this line is no section header: it does not end in ']'");
    return true;
  }

  void checkLoginAndRecords() {
    if (common_ == nullptr) {
      std::string message = "no [common] section, so there is no login";
      int line = 0;
      if (!common_look_alikes_.empty()) {
        const SeenSection& look = *common_look_alikes_.front();
        const std::string_view common[] = {kCommonSection};
        line = look.line;
        message += ": " + header(look.name) + " is not read" +
                   nearMissHint(look.name, common, "section", true);
      } else if (hidden_header_ == kCommonSection) {
        line = 1;
        message += ": the byte-order mark hides its header on this line";
      } else {
        message += ": " + listOfKeys(requiredKeyNames(SectionKind::kCommon)) +
                   " go under a [common] header";
      }
      add(Severity::kError, line, message);
    }
    // [common] sections that differ in case or spelling, beside the one that counts.
    for (std::size_t i = common_ == nullptr ? 1 : 0; i < common_look_alikes_.size(); ++i) {
      const SeenSection& look = *common_look_alikes_[i];
      const std::string_view common[] = {kCommonSection};
      add(Severity::kWarning, look.line,
          header(look.name) + " is ignored" + nearMissHint(look.name, common, "section", true));
    }
    // The daemon's own verdict decides; the findings above say why.
    if (!config_.HasLogin() && !hasError()) {
      add(Severity::kError, 0,
          "there is no login: [common] needs " +
              listOfKeys(requiredKeyNames(SectionKind::kCommon)) +
              ", or 'secret_id' and 'secret_key'");
    }
    if (config_.DomainList.empty()) {
      std::string message =
          "no record section counts, so there is nothing to update: vantrel needs a " +
          std::string(kRecordSectionForm) + " section with " +
          listOfKeys(requiredKeyNames(SectionKind::kRecord));
      if (!not_counted_records_.empty()) {
        message += not_counted_records_.size() == 1 ? "; the section on line "
                                                    : "; the sections on lines ";
        for (std::size_t i = 0; i < not_counted_records_.size(); ++i) {
          if (i > 0) message += i + 1 == not_counted_records_.size() ? " and " : ", ";
          message += std::to_string(not_counted_records_[i]);
        }
        message += not_counted_records_.size() == 1 ? " looks like a record but does not count"
                                                    : " look like records but do not count";
      }
      add(Severity::kError, 0, message);
    }
  }

  void checkIgnoredLines() {
    for (const auto& [line, text] : file_.ignored) {
      if (explained(line)) continue;
      std::string message;
      if (text.starts_with('[') && text.ends_with(']')) {
        message = "this section header has no name and is not read";
      } else if (text.starts_with('[')) {
        message = "this line is no section header: it does not end in ']'";
      } else {
        message = "this line is not read: it is no section header, comment or 'key = value'";
      }
      add(Severity::kWarning, line, message);
    }
  }

  bool hasError() const {
    return std::any_of(report_.findings.begin(), report_.findings.end(),
                       [](const CheckFinding& f) { return f.severity == Severity::kError; });
  }

  std::string_view text_;
  SeenFile file_;
  const NamePattern record_;  // the daemon's record sections
  IniDocument document_;
  Config config_;
  CheckReport report_;
  std::set<int> explained_;  // lines that already have a finding of their own
  const SeenSection* common_ = nullptr;
  std::vector<const SeenSection*> common_look_alikes_;
  std::string_view hidden_header_;
  std::vector<int> not_counted_records_;  // header lines of sections meant as records
};

// By line, the findings about the whole file last; in the order found within one line.
void sortFindings(std::vector<CheckFinding>& findings) {
  std::stable_sort(findings.begin(), findings.end(),
                   [](const CheckFinding& a, const CheckFinding& b) {
                     return (a.line == 0 ? INT_MAX : a.line) < (b.line == 0 ? INT_MAX : b.line);
                   });
}

std::string modeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The file holds the token: neither it nor its folder should be open to anyone but the owner.
void checkAccess(const std::string& path, std::vector<CheckFinding>& findings) {
  struct stat file_status {};
  if (::stat(path.c_str(), &file_status) == 0 && S_ISREG(file_status.st_mode) &&
      (file_status.st_mode & 077) != 0) {
    findings.push_back({Severity::kWarning, 0,
                        "others than its owner have access to this file (mode " +
                            modeText(file_status.st_mode) + "), which holds the token: chmod 600 " +
                            ShownText(path, SIZE_MAX)});
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  struct stat folder_status {};
  if (::stat(folder.c_str(), &folder_status) == 0 && S_ISDIR(folder_status.st_mode) &&
      (folder_status.st_mode & 077) != 0) {
    findings.push_back(
        {Severity::kWarning, 0,
         "the folder " + ShownText(folder, SIZE_MAX) + " is open to others than its owner (mode " +
             modeText(folder_status.st_mode) + "): chmod 700 " + ShownText(folder, SIZE_MAX)});
  }
}

}  // namespace

bool CheckReport::HasErrors() const {
  return std::any_of(findings.begin(), findings.end(),
                     [](const CheckFinding& f) { return f.severity == Severity::kError; });
}

CheckReport CheckConfigText(std::string_view text) {
  CheckReport report = Checker(text).Run();
  sortFindings(report.findings);
  return report;
}

CheckReport CheckConfigFile(const std::string& path) {
  // The daemon's own read (IniDocument::LoadFile is this and LoadText).
  const Result<std::string> content = ReadWholeFile(path);
  if (!content.error.ok()) {
    return CheckReport{{{Severity::kError, 0, "cannot read the file: " + content.error.Message()}},
                       {}};
  }
  CheckReport report = CheckConfigText(content.value);
  checkAccess(path, report.findings);
  sortFindings(report.findings);
  return report;
}

std::string FindingText(std::string_view file, const CheckFinding& finding, bool colour) {
  std::string location = ShownText(file, SIZE_MAX);
  if (finding.line > 0) location += ":" + std::to_string(finding.line);
  location += ":";
  const bool error = finding.severity == Severity::kError;
  const std::string label = error ? "error:" : "warning:";
  if (!colour) return location + " " + label + " " + finding.message;
  return "\033[1m" + location + "\033[0m " + (error ? "\033[1;31m" : "\033[1;35m") + label +
         "\033[0m " + finding.message;
}

std::string RecordsText(std::string_view file, const std::vector<std::string>& records) {
  std::string text = ShownText(file, SIZE_MAX) + ": " + std::to_string(records.size()) +
                     (records.size() == 1 ? " record" : " records");
  for (std::size_t i = 0; i < records.size(); ++i) text += (i == 0 ? ": " : ", ") + records[i];
  return text;
}

}  // namespace vantrel
