#include "provider/tencentcloud/number_marks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "provider/dnspod/json_reader.h"
#include "tests/testing/error_matchers.h"

namespace vantrel {
namespace {

using vantrel::testing::FailsWith;
using vantrel::testing::IsOk;

TEST(MarkJsonNumbersTest, TurnsNumbersOutsideStringsIntoMarkedStrings) {
  const struct {
    std::string text;
    std::string marked;
  } cases[] = {
      {"162", R"("\u0000162")"},
      {R"({"RecordId": 162, "Name": "www"})", R"({"RecordId": "\u0000162", "Name": "www"})"},
      {"[0,-0,1.5,-2e10,3E+2,4e-1]",
       R"(["\u00000","\u0000-0","\u00001.5","\u0000-2e10","\u00003E+2","\u00004e-1"])"},
      // Digits inside strings stay, escaped quotes and backslashes included.
      {R"(["12", "a\"3", "b\\", 4])", R"(["12", "a\"3", "b\\", "\u00004"])"},
      {R"({"a":{"b":[1,{"c":2}]},"d":3})",
       R"({"a":{"b":["\u00001",{"c":"\u00002"}]},"d":"\u00003"})"},
      {"true false null", "true false null"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const Result<std::string> marked = MarkJsonNumbers(c.text);
    ASSERT_THAT(marked.error, IsOk()) << c.text;
    EXPECT_EQ(marked.value, c.marked) << c.text;
  }
}

TEST(MarkJsonNumbersTest, RefusesWhatIsNoNumber) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"[01]", "json: malformed number at offset 1"},
      {"[1.]", "json: malformed number at offset 1"},
      {"[-]", "json: malformed number at offset 1"},
      {"[1e]", "json: malformed number at offset 1"},
      {"[1e+]", "json: malformed number at offset 1"},
      {"[1,2-3]", "json: malformed number at offset 3"},
      {R"({1: 2})", "json: number as an object key at offset 1"},
      {R"({"a": 1, 2: 3})", "json: number as an object key at offset 9"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(MarkJsonNumbers(c.text).error, FailsWith(c.error)) << c.text;
  }
}

// The reader takes the marked text exactly when it would take the text: a number only ever
// stands where a string may.
TEST(MarkJsonNumbersTest, KeepsTheTextValidJsonOrNot) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {R"({"a": [1, 2, {"b": -3.5e2}], "c": "4"})", true},
      {R"([1 2])", false},
      {R"({"a" 1})", false},
      {R"([1,])", false},
      {R"("unterminated 1)", false},
      {R"([1]])", false},
      {R"([true1])", false},
      {"[1\x01]", false},
      {"[.5]", false},  // no number at all: left as it is, for the reader to refuse
      {"[+1]", false},
  };
  for (const auto& c : cases) {
    const Result<std::string> marked = MarkJsonNumbers(c.text);
    ASSERT_THAT(marked.error, IsOk()) << c.text;
    JsonReader reader(marked.value);
    Error e = reader.SkipValue();
    if (e.ok()) e = reader.Finish();
    EXPECT_EQ(e.ok(), c.valid) << c.text;
  }
}

}  // namespace
}  // namespace vantrel
