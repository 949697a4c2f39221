#include "ini/ini_line.h"

#include "support/text.h"

namespace vantrel {

bool IsQuotedIniValue(std::string_view value) {
  return value.size() >= 2 && value.back() == value.front() &&
         (value.front() == '"' || value.front() == '\'' || value.front() == '`');
}

IniLine ReadIniLine(std::string_view raw) {
  IniLine line;
  line.text = TrimSpace(raw);
  const std::string_view text = line.text;
  if (text.size() < 3) return line;
  if (text.front() == '#' || text.front() == ';') {
    line.kind = IniLine::Kind::kComment;
    return line;
  }
  line.kind = IniLine::Kind::kIgnored;
  if (text.front() == '[' && text.back() == ']') {
    line.name = TrimSpace(text.substr(1, text.size() - 2));
    if (!line.name.empty()) line.kind = IniLine::Kind::kHeader;
    return line;
  }
  std::size_t split = text.find('=');
  if (split == std::string_view::npos) split = text.find(' ');
  if (split == std::string_view::npos) return line;
  line.name = TrimSpace(text.substr(0, split));
  if (line.name.empty()) return line;
  line.kind = IniLine::Kind::kEntry;
  line.value = TrimSpace(text.substr(split + 1));
  // A value written between a matching pair of quotes is taken without them and untrimmed, so
  // that quotes can keep white space at its ends.
  line.quoted = IsQuotedIniValue(line.value);
  if (line.quoted) line.value = line.value.substr(1, line.value.size() - 2);
  return line;
}

}  // namespace vantrel
