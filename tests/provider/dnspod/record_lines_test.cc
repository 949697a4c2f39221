// Records of one name on several lines, and several values on one line: which record a search
// finds for each choice (line, line id, record id, none), what it says when there is none, and
// that a change touches that record alone. Against the record API's stand-in
// (tests/testing/record_table.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "provider/dnspod/dnspod.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/exchange_wrapper.h"
#include "tests/testing/record_table.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using vantrel::testing::FailsAs;
using vantrel::testing::FormPostExchange;
using vantrel::testing::IsOk;

const char kApi[] = "https://api.test";
const char kLogin[] = "123456,0123456789abcdef";

class DnspodRecordLinesTest : public ::testing::Test {
 protected:
  DnspodRecordLinesTest() {
    // www: one record on 电信, two values on 默认, one on 联通; and an AAAA record on 默认.
    table_.Add(
        "example.com",
        {.id = "31", .name = "www", .value = "192.0.2.1", .line = "电信", .line_id = "10=0"});
    table_.Add("example.com", {.id = "32", .name = "www", .value = "192.0.2.2"});
    table_.Add("example.com", {.id = "35", .name = "www", .value = "2001:db8::5", .type = "AAAA"});
    table_.Add("example.com", {.id = "33", .name = "www", .value = "192.0.2.3"});
    table_.Add(
        "example.com",
        {.id = "34", .name = "www", .value = "192.0.2.4", .line = "联通", .line_id = "10=1"});
    table_.Add("example.com", {.id = "36", .name = "mail", .value = "192.0.2.6"});
  }

  testing::RecordTable table_;
  std::vector<Form> calls_;  // every post, in order
  FormPostExchange exchange_{[this](const std::string& url, const Form& form) {
    const std::string base = std::string(kApi) + "/";
    EXPECT_THAT(url, StartsWith(base));
    calls_.push_back(form);
    return Result<std::string>{table_.Answer(url.substr(base.size()), form), Error()};
  }};
  DNSPod client_{kLogin, exchange_, kApi};
};

TEST_F(DnspodRecordLinesTest, EachChoiceFindsItsRecord) {
  const std::vector<RecordPlace> alike = {
      {"31", "电信"}, {"32", "默认"}, {"33", "默认"}, {"34", "联通"}};
  const struct {
    const char* what;
    RecordChoice choice;
    std::string id;
  } cases[] = {
      {"none: the first listed", {}, "31"},
      {"a line", {.line = "联通"}, "34"},
      {"a line with two values: the first listed there", {.line = "默认"}, "32"},
      {"a line's id", {.line_id = "10=1"}, "34"},
      {"the default line's id", {.line_id = "0"}, "32"},
      {"a record's id", {.record_id = "33"}, "33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    calls_.clear();
    const Result<FoundRecord> found = client_.FindRecord("example.com", "www", "A", c.choice);
    ASSERT_THAT(found.error, IsOk());
    EXPECT_EQ(found.value.id, c.id);
    EXPECT_EQ(found.value.type, "A");
    EXPECT_EQ(found.value.value, table_.ValueOf("example.com", c.id));
    EXPECT_EQ(found.value.alike, alike);
    // The same one list, whatever the choice.
    EXPECT_THAT(calls_,
                ElementsAre(Form{
                    {"domain", {"example.com"}}, {"format", {"json"}}, {"login_token", {kLogin}}}));
  }
}

TEST_F(DnspodRecordLinesTest, NoRecordOfTheChoiceIsNotFoundWithWhatThereIs) {
  const struct {
    const char* what;
    std::string name, type;
    RecordChoice choice;
    std::string message;
  } cases[] = {
      {"a line without a record",
       "www",
       "A",
       {.line = "境外"},
       "record not found: no A record named www on line 境外 in example.com (lines there: 电信, "
       "默认, 联通)"},
      {"a line id without a record",
       "www",
       "A",
       {.line_id = "3=0"},
       "record not found: no A record named www on line id 3=0 in example.com (line ids there: "
       "10=0, 0, 10=1)"},
      {"an id of no record",
       "www",
       "A",
       {.record_id = "99"},
       "record not found: no A record named www with id 99 in example.com (ids there: 31 on 电信, "
       "32 on 默认, 33 on 默认, 34 on 联通)"},
      {"the id of the name's AAAA record",
       "www",
       "A",
       {.record_id = "35"},
       "record not found: no A record named www with id 35 in example.com (ids there: 31 on 电信, "
       "32 on 默认, 33 on 默认, 34 on 联通)"},
      {"the id of another name's record",
       "www",
       "AAAA",
       {.record_id = "36"},
       "record not found: no AAAA record named www with id 36 in example.com (ids there: 35 on "
       "默认)"},
      {"a line of a name without records",
       "ftp",
       "AAAA",
       {.line = "电信"},
       "record not found: no AAAA record named ftp on line 电信 in example.com (AAAA records "
       "there: www)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(client_.FindRecord("example.com", c.name, c.type, c.choice).error,
                FailsAs(ErrorKind::kNotFound, "", c.message));
  }
}

// The change goes to the record chosen, with its own line; the others keep their values.
TEST_F(DnspodRecordLinesTest, AChangeTouchesTheChosenRecordAlone) {
  const Result<FoundRecord> found =
      client_.FindRecord("example.com", "www", "A", {.record_id = "33"});
  ASSERT_THAT(found.error, IsOk());
  ASSERT_THAT(client_.SetRecord("example.com", found.value, "203.0.113.7"), IsOk());
  EXPECT_EQ(calls_.back().at("record_id"), std::vector<std::string>{"33"});
  EXPECT_EQ(calls_.back().at("record_line"), std::vector<std::string>{"默认"});
  EXPECT_EQ(table_.ValueOf("example.com", "33"), "203.0.113.7");
  for (const char* id : {"31", "32", "34"}) {
    EXPECT_EQ(table_.ValueOf("example.com", id), "192.0.2." + std::string(id).substr(1)) << id;
  }

  const Result<FoundRecord> unicom =
      client_.FindRecord("example.com", "www", "A", {.line = "联通"});
  ASSERT_THAT(unicom.error, IsOk());
  ASSERT_THAT(client_.SetRecord("example.com", unicom.value, "203.0.113.8"), IsOk());
  EXPECT_EQ(calls_.back().at("record_line"), std::vector<std::string>{"联通"});
  EXPECT_EQ(table_.ValueOf("example.com", "34"), "203.0.113.8");
  EXPECT_EQ(table_.ValueOf("example.com", "31"), "192.0.2.1");
}

// A line whose record stands on a later page is looked for there; a search without a choice
// still stops at the first page that holds the name.
TEST_F(DnspodRecordLinesTest, ALineFurtherDownIsFoundOnTheNextPages) {
  table_.SetPageSize(4);  // NS, NS, www 电信, www 默认 | www AAAA, www 默认, www 联通, mail
  calls_.clear();
  const Result<FoundRecord> unicom =
      client_.FindRecord("example.com", "www", "A", {.line = "联通"});
  ASSERT_THAT(unicom.error, IsOk());
  EXPECT_EQ(unicom.value.id, "34");
  EXPECT_EQ(calls_.size(), 2u);
  // The records alike are those of the pages read.
  EXPECT_EQ(
      unicom.value.alike,
      (std::vector<RecordPlace>{{"31", "电信"}, {"32", "默认"}, {"33", "默认"}, {"34", "联通"}}));

  calls_.clear();
  const Result<FoundRecord> first = client_.FindRecord("example.com", "www", "A", {});
  ASSERT_THAT(first.error, IsOk());
  EXPECT_EQ(first.value.id, "31");
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_EQ(first.value.alike, (std::vector<RecordPlace>{{"31", "电信"}, {"32", "默认"}}));

  calls_.clear();
  EXPECT_THAT(client_.FindRecord("example.com", "www", "A", {.line = "境外"}).error,
              FailsAs(ErrorKind::kNotFound, "",
                      "record not found: no A record named www on line 境外 in example.com "
                      "(lines there: 电信, 默认, 联通)"));
  EXPECT_EQ(calls_.size(), 2u);
}

// Without a choice the first record of the name decides, also when it lacks the id a change
// needs; a line or an id never names such a record, so the next one on the line is taken.
TEST_F(DnspodRecordLinesTest, ARecordWithoutAnIdIsPassedOverByAChoice) {
  testing::RecordTable table;
  table.Add("example.com",
            {.id = "", .name = "www", .value = "192.0.2.1", .line = "电信", .line_id = "10=0"});
  table.Add("example.com",
            {.id = "41", .name = "www", .value = "192.0.2.2", .line = "电信", .line_id = "10=0"});
  table.Add("example.com", {.id = "42", .name = "www", .value = "192.0.2.3"});
  FormPostExchange exchange{[&table](const std::string& url, const Form& form) {
    return Result<std::string>{table.Answer(url.substr(std::string(kApi).size() + 1), form),
                               Error()};
  }};
  DNSPod client{kLogin, exchange, kApi};
  EXPECT_THAT(client.FindRecord("example.com", "www", "A", {}).error,
              FailsAs(ErrorKind::kNotFound, "",
                      "record not found: no A record named www in example.com (A records there: "
                      "www, www)"));
  const Result<FoundRecord> telecom =
      client.FindRecord("example.com", "www", "A", {.line = "电信"});
  ASSERT_THAT(telecom.error, IsOk());
  EXPECT_EQ(telecom.value.id, "41");
  EXPECT_EQ(telecom.value.alike, (std::vector<RecordPlace>{{"41", "电信"}, {"42", "默认"}}));
}

}  // namespace
}  // namespace vantrel
