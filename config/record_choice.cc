#include "config/record_choice.h"

#include <algorithm>
#include <vector>

#include "config/shown_text.h"
#include "ini/ini_document.h"

namespace vantrel {

namespace {

// `text` in single quotes, printable. Appended piece by piece: GCC 12's -Wrestrict misjudges
// operator+ on temporaries at -O2.
std::string quotedText(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += ShownText(text);
  quoted += '\'';
  return quoted;
}

// What each key must hold, for the message about an empty one.
std::string_view wanted(std::string_view key) {
  if (key == kLineKey) return "the line's name as the console shows it (默认, 电信, ...)";
  if (key == kLineIdKey) return "the line's id as the API lists it (0, 10=0, ...)";
  return "the record's id";
}

}  // namespace

WrittenChoice WrittenChoiceIn(const IniDocument& ini, const std::string& name) {
  const std::vector<std::string> keys = ini.GetNameKeys(name, "");
  const auto read = [&](const char* key) -> std::optional<std::string> {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) return std::nullopt;
    return ini.GetString(name, key);
  };
  return WrittenChoice{read(kLineKey), read(kLineIdKey), read(kRecordIdKey)};
}

std::optional<ChoiceFault> FindChoiceFault(const WrittenChoice& written) {
  const std::pair<std::string_view, const std::optional<std::string>*> keys[] = {
      {kLineKey, &written.line},
      {kLineIdKey, &written.line_id},
      {kRecordIdKey, &written.record_id}};
  for (const auto& [key, value] : keys) {
    if (*value && (*value)->empty()) {
      return ChoiceFault{key, quotedText(key) + " is empty: write " + std::string(wanted(key)) +
                                  ", or remove the key to update the first record listed"};
    }
  }
  if (written.line && written.line_id) {
    return ChoiceFault{kLineIdKey, quotedText(kLineKey) + " and " + quotedText(kLineIdKey) +
                                       " both name the line: keep one of them"};
  }
  if (written.record_id && (written.line || written.line_id)) {
    const char* other = written.line ? kLineKey : kLineIdKey;
    return ChoiceFault{
        kRecordIdKey,
        quotedText(kRecordIdKey) + " names one record by itself: remove " + quotedText(other)};
  }
  if (written.record_id &&
      written.record_id->find_first_not_of("0123456789") != std::string::npos) {
    return ChoiceFault{kRecordIdKey, quotedText(kRecordIdKey) +
                                         " must be the record's id, decimal digits, not " +
                                         quotedText(*written.record_id)};
  }
  return std::nullopt;
}

}  // namespace vantrel
