#include "tests/testing/ini_document_invariants.h"

#include <set>

namespace vantrel::testing {

namespace {

// A pattern that finds a match in every name (an empty match at its start).
constexpr char kEveryName[] = "^";

// Failure when `list` names something twice.
::testing::AssertionResult listsEachOnce(const std::vector<std::string>& list,
                                         const std::string& what) {
  const std::set<std::string> once(list.begin(), list.end());
  if (once.size() == list.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " repeats an entry";
}

}  // namespace

::testing::AssertionResult HoldsDocumentInvariants(const IniDocument& doc) {
  const std::vector<std::string> names = doc.GetNames("");
  if (names.empty()) {
    if (!doc.GetNameKeys("", "").empty() || !doc.GetNameKeys(kImplicitSection, "").empty()) {
      return ::testing::AssertionFailure() << "no sections, yet the implicit section has keys";
    }
    if (!doc.String().empty()) {
      return ::testing::AssertionFailure() << "no sections, yet it renders text";
    }
    return ::testing::AssertionSuccess();
  }
  if (names.front() != kImplicitSection) {
    return ::testing::AssertionFailure() << "first name is \"" << names.front() << "\"";
  }
  if (auto once = listsEachOnce(names, "GetNames(\"\")"); !once) return once;
  if (doc.GetNames(kEveryName) != names) {
    return ::testing::AssertionFailure() << "GetNames(\"" << kEveryName << "\") differs";
  }
  std::set<std::string> every_key;
  for (const std::string& name : names) {
    const std::vector<std::string> keys = doc.GetNameKeys(name, "");
    if (auto once = listsEachOnce(keys, "GetNameKeys(\"" + name + "\")"); !once) return once;
    if (doc.GetNameKeys(name, kEveryName) != keys) {
      return ::testing::AssertionFailure()
             << "GetNameKeys(\"" << name << "\", \"" << kEveryName << "\") differs";
    }
    every_key.insert(keys.begin(), keys.end());
  }
  const std::vector<std::string> implicit_keys = doc.GetNameKeys(kImplicitSection, "");
  if (doc.GetNameKeys("", "") != implicit_keys) {
    return ::testing::AssertionFailure() << "GetNameKeys(\"\") is not the implicit section's";
  }
  for (const std::string& key : implicit_keys) {
    if (doc.GetString("", key) != doc.GetString(kImplicitSection, key)) {
      return ::testing::AssertionFailure()
             << "GetString(\"\", \"" << key << "\") is not the implicit section's";
    }
  }
  for (const std::string& name : names) {
    const std::vector<std::string> listed = doc.GetNameKeys(name, "");
    const std::set<std::string> keys(listed.begin(), listed.end());
    for (const std::string& key : every_key) {
      if (!keys.contains(key) && !doc.GetString(name, key).empty()) {
        return ::testing::AssertionFailure()
               << "key \"" << key << "\" of \"" << name << "\" has a value but is not listed";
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
  for (const std::string& name : doc.GetNames("")) {
    SectionContents& section = contents.emplace_back(name, SectionContents::second_type{});
    for (const std::string& key : doc.GetNameKeys(name, "")) {
      section.second.emplace_back(key, doc.GetString(name, key));
    }
  }
  return contents;
}

}  // namespace vantrel::testing
