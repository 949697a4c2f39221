// Parses arbitrary text, renders it and parses the rendering again; both documents must keep
// the reader's invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "ini/ini_document.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckInvariants(const vantrel::IniDocument& doc) {
  const auto& names = doc.NameList();
  Check(!names.empty() && names.front() == doc.CommonField());
  Check(std::set<std::string>(names.begin(), names.end()).size() == names.size());
  Check(names.size() == doc.DataMap().size());
  for (const auto& name : names) Check(doc.DataMap().count(name) == 1);
  for (const auto& [section, keys] : doc.DataKeyList()) {
    const auto section_it = doc.DataMap().find(section);
    Check(section_it != doc.DataMap().end());
    Check(!keys.empty() && keys.size() == section_it->second.size());
    for (const auto& key : keys) Check(section_it->second.count(key) == 1);
  }
  for (const auto& [section, values] : doc.DataMap()) {
    Check(values.empty() == (doc.DataKeyList().count(section) == 0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantrel::IniDocument first;
  first.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckInvariants(first);
  vantrel::IniDocument second;
  second.LoadText(first.String());
  CheckInvariants(second);
  return 0;
}
