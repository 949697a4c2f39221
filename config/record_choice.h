// Which of the records of one name and type a record section means. DNSPod keeps a record per
// resolution line (默认, 电信, 联通, 境外, ...) and may hold several values on one line, so a name
// can have many A records. A section chooses by the line's name as the console shows it
// (`line`), by the line's id as the record APIs list it (`line_id`: "0", "10=0"), or by the
// record's own id (`record_id`); with none of them, the first record listed counts, as it always
// has.
//
// The daemon and the configuration check judge the keys with the same function, so they agree
// on which sections count.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

class IniDocument;

inline constexpr char kLineKey[] = "line";
inline constexpr char kLineIdKey[] = "line_id";
inline constexpr char kRecordIdKey[] = "record_id";

// The choice keys of one record section as written; nullopt for a key that is absent.
struct WrittenChoice {
  std::optional<std::string> line{};
  std::optional<std::string> line_id{};
  std::optional<std::string> record_id{};
};

// The keys as `ini` holds them in the section `name`.
WrittenChoice WrittenChoiceIn(const IniDocument& ini, const std::string& name);

// Why a section whose choice keys are `written` cannot be used, which makes the daemon skip it
// rather than change a record the writer did not mean: a key that is there but empty, both
// `line` and `line_id`, `record_id` beside either, or a `record_id` other than decimal digits.
struct ChoiceFault {
  std::string_view key;  // the key to point at
  std::string reason;    // "'line' and 'line_id' both name the line: keep one of them"
};
std::optional<ChoiceFault> FindChoiceFault(const WrittenChoice& written);

}  // namespace vantrel
