// IniDocument::String: the document written back as INI text.
#include <string_view>

#include "ini/ini_document.h"
#include "ini/name_pattern.h"
#include "ini/quoted_value.h"

namespace vantrel {

namespace {

// `value` as it is written after "key = ". Quotes are added where a re-read would otherwise
// change the value: white space at an end would be trimmed, an outer pair of quotes would be
// taken off, and a line from '[' to ']' (once trimmed) would read as a section header.
std::string renderValue(const std::string& key, const std::string& value) {
  // Only the white space that RE2's \s knows ([\t\n\f\r ]) is protected by quotes.
  static const NamePattern kEdgeSpace("^\\s|\\s$");
  if (kEdgeSpace.FindsMatchIn(value) || (key.starts_with('[') && TrimSpace(value).ends_with(']'))) {
    return '"' + value + '"';
  }
  if (IsQuotedValue(value)) {
    const char quote = value.front() == '"' ? '`' : '"';
    return quote + value + quote;
  }
  return value;
}

}  // namespace

std::string IniDocument::String() const {
  std::string text;
  bool empty = true;  // no line added yet
  const auto addLine = [&](std::string_view line) {
    if (!empty) text += '\n';
    text += line;
    empty = false;
  };
  for (const std::string& name : GetNames("")) {
    if (name != commonField) {
      // Every header but one that opens the text follows a blank line.
      addLine((empty ? "[" : "\n[") + name + "]");
    }
    for (const std::string& key : GetNameKeys(name, "")) {
      addLine(key + " = " + renderValue(key, GetString(name, key)));
    }
  }
  return text;
}

}  // namespace vantrel
