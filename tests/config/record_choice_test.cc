// How a record section chooses among the records of its name and type (line, line_id,
// record_id), as the daemon reads it: what it keeps, and the sections it skips with the reason.
#include "config/record_choice.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/config.h"
#include "ini/ini_document.h"

namespace vantrel {
namespace {

Config Read(const std::string& text) {
  IniDocument document;
  document.LoadText(text);
  return ConfigFromDocument(document);
}

constexpr char kSection[] =
    "[common]\nid = 1\ntoken = t\n[domain<w>]\ndomain = example.com\n"
    "prefix = www\n";

TEST(RecordChoiceTest, KeysTheDaemonKeeps) {
  const struct {
    const char* what;
    std::string keys;
    std::string line, line_id, record_id;
  } cases[] = {
      {"none: the first record listed", "", "", "", ""},
      {"a line's name", "line = 电信\n", "电信", "", ""},
      {"a line's name in quotes", "line = \"境外\"\n", "境外", "", ""},
      {"a line's id", "line_id = 10=0\n", "", "10=0", ""},
      {"a record's id", "record_id = 1376209877\n", "", "", "1376209877"},
      {"with a type", "type = AAAA\nline = 联通\n", "联通", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Config config = Read(kSection + c.keys);
    ASSERT_EQ(config.DomainList.size(), 1u);
    const DomainConfig& record = config.DomainList[0];
    EXPECT_EQ(record.Line, c.line);
    EXPECT_EQ(record.LineId, c.line_id);
    EXPECT_EQ(record.RecordId, c.record_id);
  }
}

// A choice that cannot be used skips the section, for the daemon as for the check: changing the
// first record listed instead could change the very record that was to be left alone.
TEST(RecordChoiceTest, SectionsSkippedWithTheReason) {
  const struct {
    const char* what;
    std::string keys;
    std::string key;  // the key the reason points at
    std::string reason;
  } cases[] = {
      {"an empty line", "line =\n", "line",
       "'line' is empty: write the line's name as the console shows it (默认, 电信, ...), or "
       "remove the key to update the first record listed"},
      {"an empty line in quotes", "line = \"\"\n", "line",
       "'line' is empty: write the line's name as the console shows it (默认, 电信, ...), or "
       "remove the key to update the first record listed"},
      {"an empty line id", "line_id =\n", "line_id",
       "'line_id' is empty: write the line's id as the API lists it (0, 10=0, ...), or remove "
       "the key to update the first record listed"},
      {"an empty record id", "record_id =\n", "record_id",
       "'record_id' is empty: write the record's id, or remove the key to update the first "
       "record listed"},
      {"a line named twice", "line = 电信\nline_id = 10=0\n", "line_id",
       "'line' and 'line_id' both name the line: keep one of them"},
      {"a record id beside a line", "record_id = 12\nline = 电信\n", "record_id",
       "'record_id' names one record by itself: remove 'line'"},
      {"a record id beside a line id", "line_id = 0\nrecord_id = 12\n", "record_id",
       "'record_id' names one record by itself: remove 'line_id'"},
      {"a record id of other characters", "record_id = 12a\n", "record_id",
       "'record_id' must be the record's id, decimal digits, not '12a'"},
      {"a negative record id", "record_id = -12\n", "record_id",
       "'record_id' must be the record's id, decimal digits, not '-12'"},
      {"a record id shown printable", "record_id = \"1\x1b[2J\"\n", "record_id",
       "'record_id' must be the record's id, decimal digits, not '1\\u{001B}[2J'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = kSection + c.keys;
    EXPECT_TRUE(Read(text).DomainList.empty());
    IniDocument document;
    document.LoadText(text);
    const std::optional<ChoiceFault> fault =
        FindChoiceFault(WrittenChoiceIn(document, "domain<w>"));
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->key, c.key);
    EXPECT_EQ(fault->reason, c.reason);
  }
}

// Keys of other sections, or misspelt ones, choose nothing.
TEST(RecordChoiceTest, OnlyTheSectionsOwnKeysCount) {
  const Config config = Read(std::string(kSection) +
                             "Line = 电信\nline_ids = 0\n[domain<x>]\ndomain = example.com\n"
                             "prefix = www\nline = 联通\n");
  ASSERT_EQ(config.DomainList.size(), 2u);
  EXPECT_EQ(config.DomainList[0], (DomainConfig{"example.com", "www"}));
  EXPECT_EQ(config.DomainList[1].Line, "联通");
}

}  // namespace
}  // namespace vantrel
