// IniDocument::parse: turns the trimmed file content into sections and keys.
#include <string_view>
#include <utility>

#include "ini/ini_document.h"
#include "ini/quoted_value.h"

namespace vantrel {

namespace {

// A value written between a matching pair of quotes is stored without them and untrimmed, so
// that quotes can keep white space at its ends.
std::string_view unquote(std::string_view value) {
  return IsQuotedValue(value) ? value.substr(1, value.size() - 2) : value;
}

}  // namespace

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

}  // namespace vantrel
