#include "ini/ini_document.h"

#include <string_view>
#include <utility>

#include "ini/ini_line.h"
#include "ini/name_pattern.h"
#include "ini/read_file.h"
#include "support/text.h"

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
  if (IsQuotedIniValue(value)) {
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

  ForEachIniLine(data, [&](int, std::string_view text) {
    const IniLine line = ReadIniLine(text);
    if (line.kind == IniLine::Kind::kHeader) {
      section = std::string(line.name);
      // A repeated header reopens its section where it first stood; its keys merge in.
      if (sections.try_emplace(section).second) names.push_back(section);
    } else if (line.kind == IniLine::Kind::kEntry) {
      const std::string key(line.name);
      // The first occurrence wins, even an empty one, so a later duplicate cannot override a
      // value that the reader of the file saw first.
      if (sections[section].try_emplace(key, line.value).second) keyLists[section].push_back(key);
    }
  });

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
