// The note under a record's line in `vantrelctl update`: when it is said, and how.
#include "service/choice_note.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

using Result = RunOutcome::RecordReport::Result;

FoundRecord Found(std::string id, std::string line, std::vector<RecordPlace> alike) {
  FoundRecord found;
  found.id = std::move(id);
  found.line = std::move(line);
  found.alike = std::move(alike);
  return found;
}

TEST(ChoiceNoteTest, SaidWhereTheSectionChoseNone) {
  const std::vector<RecordPlace> lines = {{"1", "电信"}, {"2", "默认"}, {"3", "默认"}};
  DomainConfig www{"example.com", "www"};
  DomainConfig by_line = www;
  by_line.Line = "默认";
  DomainConfig by_telecom = www;
  by_telecom.Line = "电信";
  DomainConfig by_id = www;
  by_id.RecordId = "3";
  DomainConfig apex_aaaa{"example.com", "@", RecordType::kAAAA};
  const struct {
    const char* what;
    DomainConfig record;
    FoundRecord found;
    Result result;
    std::string note;
  } cases[] = {
      {"alone", www, Found("1", "电信", {{"1", "电信"}}), Result::kSet, ""},
      {"several lines", www, Found("1", "电信", lines), Result::kSet,
       "www.example.com has 3 A records (lines 电信, 默认); the first listed, on 电信, was "
       "changed; set line = to choose"},
      {"a failed change", www, Found("1", "电信", lines), Result::kFailed,
       "www.example.com has 3 A records (lines 电信, 默认); the first listed, on 电信, failed; "
       "set line = to choose"},
      {"one line, two values", apex_aaaa, Found("2", "默认", {{"2", "默认"}, {"3", "默认"}}),
       Result::kHeld,
       "example.com has 2 AAAA records on 默认 (ids 2, 3); the first listed there, 2, already "
       "holds the address; set record_id = to choose"},
      {"a line chosen, with two values", by_line, Found("2", "默认", lines), Result::kWouldSet,
       "www.example.com has 2 A records on 默认 (ids 2, 3); the first listed there, 2, would be "
       "changed; set record_id = to choose"},
      {"a line chosen, alone on it", by_telecom, Found("1", "电信", lines), Result::kSet, ""},
      {"an id chosen", by_id, Found("3", "默认", lines), Result::kSet, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChoiceNote(c.record, c.found, c.result), c.note);
  }
}

// Lines come from the API: shown with their printable characters only, a few at most.
TEST(ChoiceNoteTest, ListsAFewPrintableLines) {
  std::vector<RecordPlace> alike = {{"1", "电\n信\x1b[2J"}};
  for (int i = 2; i <= 12; ++i) alike.push_back({std::to_string(i), "L" + std::to_string(i)});
  EXPECT_EQ(ChoiceNote({"example.com", "www"}, Found("1", "电\n信\x1b[2J", alike), Result::kSet),
            "www.example.com has 12 A records (lines 电信[2J, L2, L3, L4, L5, L6, L7, L8, L9, "
            "L10, ...); the first listed, on 电信[2J, was changed; set line = to choose");
}

}  // namespace
}  // namespace vantrel
