// IniDocument: a small, forgiving reader of INI-style text files.
//
// The format has no syntax errors: lines the reader cannot use are skipped silently. Sections
// and keys are remembered in order of first appearance; within a section the first occurrence
// of a key wins. Keys before any header land in the implicit section named by commonField
// ("BuiltCommon"). How each line is read is ini/ini_line.h. Nothing here knows vantrel's own
// section or key names.
//
// A document is built and read by one thread; it has no locking.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace vantrel {

class IniDocument {
 public:
  IniDocument() = default;

  // Reads the whole file at `path` and parses it. On a read error returns the platform's error
  // text and leaves the document empty. REQUIRES: called at most once per document.
  Error LoadFile(const std::string& path);

  // Parses `text` as if it were the content of a file. REQUIRES: the document is new.
  void LoadText(std::string_view text);

  // The value of `key` in section `name` (empty name: the implicit section), or empty text
  // when either does not exist.
  std::string GetString(const std::string& name, const std::string& key) const;

  // Section names in order of first appearance. A non-empty `pattern` is an RE2 expression
  // searched for anywhere in each name; an invalid pattern matches nothing.
  std::vector<std::string> GetNames(const std::string& pattern) const;

  // The keys of section `name` (empty name: the implicit section) in order of first
  // appearance, filtered by `pattern` as in GetNames.
  std::vector<std::string> GetNameKeys(const std::string& name, const std::string& pattern) const;

  // The document rendered back as INI text; values that would not survive a re-read as they
  // are get quoted.
  std::string String() const;

 private:
  void parse();

  std::string data;                                                   // the file's content, trimmed
  std::map<std::string, std::map<std::string, std::string>> dataMap;  // section -> key -> value
  std::vector<std::string> nameList;  // sections in order of first appearance
  std::map<std::string, std::vector<std::string>> dataKeyList;  // section -> keys in order
  std::string commonField = "BuiltCommon";
};

}  // namespace vantrel
