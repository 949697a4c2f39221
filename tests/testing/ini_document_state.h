// The parsed state of an IniDocument, read-only, for the checks of its invariants in the tests
// and the fuzzer; the program reads a document only through its public functions.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ini/ini_document.h"

namespace vantrel::testing {

class IniDocumentState {
 public:
  // The file's content, trimmed.
  static const std::string& Data(const IniDocument& doc) { return doc.data; }
  // Section -> key -> value.
  static const std::map<std::string, std::map<std::string, std::string>>& DataMap(
      const IniDocument& doc) {
    return doc.dataMap;
  }
  // Sections in order of first appearance.
  static const std::vector<std::string>& NameList(const IniDocument& doc) { return doc.nameList; }
  // Section -> keys in order of first appearance.
  static const std::map<std::string, std::vector<std::string>>& DataKeyList(
      const IniDocument& doc) {
    return doc.dataKeyList;
  }
  static const std::string& CommonField(const IniDocument& doc) { return doc.commonField; }
};

}  // namespace vantrel::testing
