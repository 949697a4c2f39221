#include "tests/testing/ini_document_invariants.h"

#include <set>
#include "tests/testing/ini_document_state.h"

namespace vantrel::testing {

using State = IniDocumentState;

::testing::AssertionResult HoldsDocumentInvariants(const IniDocument& doc) {
  const auto& names = State::NameList(doc);
  const auto& sections = State::DataMap(doc);
  const auto& keyLists = State::DataKeyList(doc);
  if (names.empty()) {
    if (sections.empty() && keyLists.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no names, yet sections or key lists exist";
  }
  if (names.front() != State::CommonField(doc)) {
    return ::testing::AssertionFailure() << "first name is \"" << names.front() << "\"";
  }
  const std::set<std::string> nameSet(names.begin(), names.end());
  if (nameSet.size() != names.size()) {
    return ::testing::AssertionFailure() << "nameList repeats a name";
  }
  if (nameSet.size() != sections.size()) {
    return ::testing::AssertionFailure()
           << "nameList has " << nameSet.size() << " names, dataMap " << sections.size();
  }
  for (const auto& [name, values] : sections) {
    if (!nameSet.contains(name)) {
      return ::testing::AssertionFailure() << "section \"" << name << "\" not in nameList";
    }
    const auto keys = keyLists.find(name);
    if (values.empty()) {
      if (keys != keyLists.end()) {
        return ::testing::AssertionFailure() << "keyless section \"" << name << "\" has a key list";
      }
      continue;
    }
    if (keys == keyLists.end()) {
      return ::testing::AssertionFailure() << "section \"" << name << "\" has no key list";
    }
    const std::set<std::string> keySet(keys->second.begin(), keys->second.end());
    if (keySet.size() != keys->second.size()) {
      return ::testing::AssertionFailure() << "key list of \"" << name << "\" repeats a key";
    }
    if (keySet.size() != values.size()) {
      return ::testing::AssertionFailure() << "key list of \"" << name << "\" has " << keySet.size()
                                           << " keys, the section " << values.size();
    }
    for (const auto& entry : values) {
      if (!keySet.contains(entry.first)) {
        return ::testing::AssertionFailure()
               << "key \"" << entry.first << "\" of \"" << name << "\" not in its key list";
      }
    }
  }
  for (const auto& entry : keyLists) {
    if (!sections.contains(entry.first)) {
      return ::testing::AssertionFailure()
             << "key list for unknown section \"" << entry.first << "\"";
    }
  }
  // The lookups answer from the same state.
  if (doc.GetNames("") != names) return ::testing::AssertionFailure() << "GetNames(\"\") differs";
  for (const auto& [name, values] : sections) {
    const std::vector<std::string> keys = doc.GetNameKeys(name, "");
    if (keys.size() != values.size()) {
      return ::testing::AssertionFailure() << "GetNameKeys(\"" << name << "\") differs";
    }
    for (const std::string& key : keys) {
      const auto value = values.find(key);
      if (value == values.end() || doc.GetString(name, key) != value->second) {
        return ::testing::AssertionFailure()
               << "GetString(\"" << name << "\", \"" << key << "\") differs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

IniDocument ParseChecked(std::string_view text) {
  IniDocument doc;
  doc.LoadText(text);
  EXPECT_TRUE(HoldsDocumentInvariants(doc));
  return doc;
}

std::vector<SectionContents> Contents(const IniDocument& doc) {
  std::vector<SectionContents> contents;
  for (const std::string& name : State::NameList(doc)) {
    SectionContents& section = contents.emplace_back(name, SectionContents::second_type{});
    const auto keys = State::DataKeyList(doc).find(name);
    if (keys == State::DataKeyList(doc).end()) continue;
    for (const std::string& key : keys->second) {
      section.second.emplace_back(key, State::DataMap(doc).at(name).at(key));
    }
  }
  return contents;
}

}  // namespace vantrel::testing
