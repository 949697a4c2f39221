#include "ini/ini_document.h"

#include <string_view>
#include <utility>

#include "ini/name_pattern.h"
#include "ini/read_file.h"
#include "support/text.h"

namespace vantrel {

namespace {

// True when `value` has at least two bytes and begins and ends with the same quote character:
// double quote, single quote or backtick. The one quoting rule of reading and rendering.
bool isQuotedValue(std::string_view value) {
  return value.size() >= 2 && value.back() == value.front() &&
         (value.front() == '"' || value.front() == '\'' || value.front() == '`');
}

// A value written between a matching pair of quotes is stored without them and untrimmed, so
// that quotes can keep white space at its ends.
std::string_view unquote(std::string_view value) {
  return isQuotedValue(value) ? value.substr(1, value.size() - 2) : value;
}

// `value` as it is written after "key = ". Quotes are added where a re-read would otherwise
// change the value: white space at an end would be trimmed, an outer pair of quotes would be
// taken off, and a line from '[' to ']' (once trimmed) would read as a section header.
std::string renderValue(const std::string& key, const std::string& value) {
  // Only the white space that RE2's \s knows ([\t\n\f\r ]) is protected by quotes.
  static const NamePattern kEdgeSpace("^\\s|\\s$");
  if (kEdgeSpace.FindsMatchIn(value) || (key.starts_with('[') && TrimSpace(value).ends_with(']'))) {
    return '"' + value + '"';
  }
  if (isQuotedValue(value)) {
    const char quote = value.front() == '"' ? '`' : '"';
    return quote + value + quote;
  }
  return value;
}

// `names` in order, keeping those in which `pattern` finds a match; an empty pattern keeps all.
std::vector<std::string> filterNames(const std::vector<std::string>& names,
                                     const std::string& pattern) {
  if (pattern.empty()) return names;
  const NamePattern matcher(pattern);
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (matcher.FindsMatchIn(name)) kept.push_back(name);
  }
  return kept;
}

}  // namespace

Error IniDocument::LoadFile(const std::string& path) {
  Result<std::string> content = ReadWholeFile(path);
  if (!content.error.ok()) return content.error;
  LoadText(content.value);
  return Error();
}

void IniDocument::LoadText(std::string_view text) {
  data = std::string(TrimSpace(text));
  parse();
}

std::string IniDocument::GetString(const std::string& name, const std::string& key) const {
  const auto section = dataMap.find(name.empty() ? commonField : name);
  if (section == dataMap.end()) return "";
  const auto value = section->second.find(key);
  return value == section->second.end() ? "" : value->second;
}

std::vector<std::string> IniDocument::GetNames(const std::string& pattern) const {
  return filterNames(nameList, pattern);
}

std::vector<std::string> IniDocument::GetNameKeys(const std::string& name,
                                                  const std::string& pattern) const {
  const auto keys = dataKeyList.find(name.empty() ? commonField : name);
  if (keys == dataKeyList.end()) return {};
  return filterNames(keys->second, pattern);
}

// Turns the trimmed file content into sections and keys.
void IniDocument::parse() {
  std::string section = commonField;
  std::map<std::string, std::map<std::string, std::string>> sections;
  std::vector<std::string> names;
  std::map<std::string, std::vector<std::string>> keyLists;
  sections[section];
  names.push_back(section);

  const std::string_view text = data;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Lines end at "\n" only; a "\r" before it goes with the trimming.
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimSpace(text.substr(start, end - start));
    start = end + 1;

    if (line.size() < 3) continue;
    if (line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      const std::string_view name = TrimSpace(line.substr(1, line.size() - 2));
      if (name.empty()) continue;
      section = std::string(name);
      // A repeated header reopens its section where it first stood; its keys merge in.
      if (sections.try_emplace(section).second) names.push_back(section);
      continue;
    }

    std::size_t split = line.find('=');
    if (split == std::string_view::npos) split = line.find(' ');
    if (split == std::string_view::npos) continue;
    const std::string key(TrimSpace(line.substr(0, split)));
    if (key.empty()) continue;
    const std::string_view value = unquote(TrimSpace(line.substr(split + 1)));
    // The first occurrence wins, even an empty one, so a later duplicate cannot override a
    // value that the reader of the file saw first.
    if (!sections[section].try_emplace(key, value).second) continue;
    keyLists[section].push_back(key);
  }

  dataMap = std::move(sections);
  nameList = std::move(names);
  dataKeyList = std::move(keyLists);
}

// The document written back as INI text.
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
