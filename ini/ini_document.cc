#include "ini/ini_document.h"

#include <utility>

#include "ini/name_pattern.h"
#include "ini/read_file.h"

namespace vantrel {

namespace {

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

}  // namespace vantrel
