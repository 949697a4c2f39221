#include "support/json/json_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/testing/error_matchers.h"

namespace vantrel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using vantrel::testing::FailsWith;
using vantrel::testing::IsOk;

// Skips one value and checks that nothing follows it.
Error skipWhole(std::string_view text) {
  JsonReader in(text);
  if (Error e = in.SkipValue(); !e.ok()) return e;
  return in.Finish();
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReaderTest, FollowsTheGrammar) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      // Numbers: checked by the grammar only, never converted.
      {"0", true},
      {"-0", true},
      {"10", true},
      {"-1.5", true},
      {"1e5", true},
      {"1E+5", true},
      {"2.5e-3", true},
      {"1e400", true},
      {"123456789012345678901234567890", true},
      {"01", false},
      {"-01", false},
      {"-", false},
      {"+1", false},
      {".5", false},
      {"1.", false},
      {"1.e5", false},
      {"1e", false},
      {"1e+", false},
      {"0x1", false},
      {"NaN", false},
      {"Infinity", false},
      // Literals are lower case and whole.
      {"true", true},
      {"false", true},
      {"null", true},
      {"True", false},
      {"nul", false},
      {"nulll", false},
      // Containers.
      {"[]", true},
      {"{}", true},
      {"[1,\"a\",[],{}]", true},
      {"{\"a\":{\"b\":[null,true]},\"a\":1}", true},
      {"[1,]", false},
      {"[,1]", false},
      {"[1 2]", false},
      {"{,}", false},
      {"{\"a\"}", false},
      {"{\"a\":}", false},
      {"{\"a\":1,}", false},
      {"{a:1}", false},
      {"{'a':1}", false},
      {"{1:1}", false},
      {"[1}", false},
      {"{\"a\":1]", false},
      {"[", false},
      {"{\"a\":1", false},
      // Strings.
      {"\"\"", true},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\"", true},
      {"\"\x7F\"", true},      // DEL is not a control character here
      {"\"\\uD800\"", true},   // a lone surrogate is read as U+FFFD
      {"\"\xFF\"", true},      // so is a byte that is not UTF-8
      {"\"abc", false},        // unterminated
      {"\"\\x\"", false},      // unknown escape
      {"\"\\U00e9\"", false},  // escapes are lower case
      {"\"\\u12\"", false},    // short \u escape
      {"\"\\u12G4\"", false},  // not hexadecimal
      {"\"a\tb\"", false},     // raw control characters
      {"\"a\nb\"", false},     //
      {std::string("\"a\0b\"", 5), false},
      // White space: only space, tab, line feed and carriage return.
      {" \t\n\r[ 1 ,\t2 ]\r\n ", true},
      {"\f1", false},
      {"\v1", false},
      {"1\f", false},
      {"\xC2\xA0"
       "1",
       false},                    // no-break space
      {"\xEF\xBB\xBF{}", false},  // no byte order mark
      {"/*c*/1", false},          // no comments
      // One value and nothing after it.
      {"", false},
      {"  ", false},
      {"1 2", false},
      {"[1]]", false},
      {"{}{}", false},
      {std::string("{}\0", 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const Error got = skipWhole(c.text);
    if (c.valid) {
      EXPECT_THAT(got, IsOk());
    } else {
      EXPECT_THAT(got, FailsWith(StartsWith("json: ")));
    }
  }
}

TEST(JsonReaderTest, DecodesStringsReplacingWhatIsNotUnicode) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"\"abc\"", "abc"},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
      {"\"\\u9ed8\\u8BA4\"", "\xE9\xBB\x98\xE8\xAE\xA4"},  // 默认
      {"\"\xE9\xBB\x98\xE8\xAE\xA4\"", "\xE9\xBB\x98\xE8\xAE\xA4"},
      {"\"\\u0000\"", std::string(1, '\0')},
      {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
      {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
      // Lone surrogates, each half on its own.
      {"\"\\uD83D\"", fffd},
      {"\"\\uDE00\"", fffd},
      {"\"\\uD83Dx\"", fffd + "x"},
      {"\"\\uD83D\\u0041\"", fffd + "A"},
      {"\"\\uD83D\\uD83D\\uDE00\"", fffd + "\xF0\x9F\x98\x80"},
      {"\"\\uDE00\\uD83D\"", fffd + fffd},
      // Bytes that are not UTF-8 become one U+FFFD each.
      {"\"a\xFF"
       "b\"",
       "a" + fffd + "b"},
      {"\"\xE9\xBB\"", fffd + fffd},                        // truncated sequence
      {"\"\xC0\xAF\"", fffd + fffd},                        // overlong form
      {"\"\xED\xA0\x80\"", fffd + fffd + fffd},             // encoded surrogate
      {"\"\xF4\x90\x80\x80\"", fffd + fffd + fffd + fffd},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    JsonReader in(c.text);
    std::string got = "left over";
    ASSERT_THAT(in.ReadString(got), IsOk());
    EXPECT_EQ(got, c.want);
    EXPECT_THAT(in.Finish(), IsOk());
  }
}

TEST(JsonReaderTest, ErrorsNameWhatAndWhere) {
  EXPECT_THAT(skipWhole("[1,]"), FailsWith("json: unexpected character ']' at offset 3"));
  EXPECT_THAT(skipWhole("[1"), FailsWith("json: unexpected end of input at offset 2"));
  EXPECT_THAT(skipWhole("\"a\x01\""), FailsWith("json: control character in string at offset 2"));
  EXPECT_THAT(skipWhole("1 \x01"), FailsWith("json: unexpected byte 0x01 at offset 2"));
  EXPECT_THAT(skipWhole("\"\\q\""), FailsWith("json: invalid escape at offset 2"));

  JsonReader in("{\"code\": 1}");
  ASSERT_THAT(in.BeginObject(), IsOk());
  std::string key;
  ASSERT_TRUE(in.NextMember(key).value);
  EXPECT_THAT(in.WrongType("text", key),
              FailsWith("json: cannot decode number into text \"code\" at offset 9"));
}

// A number comes back as the text it was sent, whatever its size; its grammar is still checked.
TEST(JsonReaderTest, ReadsNumbersAsTheirText) {
  const struct {
    const char* json;
    const char* text;  // null: an error
  } cases[] = {
      {" 162 ", "162"}, {"-1.5e+3", "-1.5e+3"},
      {"0", "0"},       {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"012", nullptr}, {"+1", nullptr},
      {"1.", nullptr},  {"\"162\"", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    JsonReader in(c.json);
    std::string text;
    const Error error = in.ReadNumberText(text);
    if (c.text == nullptr) {
      // Refused at once, or ("012") read as far as the grammar allows, which leaves input over.
      EXPECT_THAT(error.ok() ? in.Finish() : error, FailsWith(StartsWith("json: ")));
    } else {
      ASSERT_THAT(error, IsOk());
      EXPECT_EQ(text, c.text);
      EXPECT_THAT(in.Finish(), IsOk());
    }
  }
}

TEST(JsonReaderTest, WalksObjectsAndArrays) {
  JsonReader in(" { \"a\" : [ \"x\" , null ] , \"b\" : { } } ");
  std::string key;
  std::string text;
  ASSERT_EQ(in.Peek(), JsonReader::Kind::kObject);
  ASSERT_THAT(in.BeginObject(), IsOk());
  ASSERT_TRUE(in.NextMember(key).value);
  EXPECT_EQ(key, "a");
  ASSERT_EQ(in.Peek(), JsonReader::Kind::kArray);
  ASSERT_THAT(in.BeginArray(), IsOk());
  ASSERT_TRUE(in.NextElement().value);
  ASSERT_THAT(in.ReadString(text), IsOk());
  EXPECT_EQ(text, "x");
  ASSERT_TRUE(in.NextElement().value);
  EXPECT_EQ(in.Peek(), JsonReader::Kind::kNull);
  ASSERT_THAT(in.ReadNull(), IsOk());
  const Result<bool> array_end = in.NextElement();
  ASSERT_THAT(array_end.error, IsOk());
  EXPECT_FALSE(array_end.value);
  ASSERT_TRUE(in.NextMember(key).value);
  EXPECT_EQ(key, "b");
  ASSERT_THAT(in.SkipValue(), IsOk());
  const Result<bool> object_end = in.NextMember(key);
  ASSERT_THAT(object_end.error, IsOk());
  EXPECT_FALSE(object_end.value);
  EXPECT_THAT(in.Finish(), IsOk());

  // Separators are required between items, and nowhere else.
  JsonReader missing_comma("[1 2]");
  ASSERT_THAT(missing_comma.BeginArray(), IsOk());
  ASSERT_TRUE(missing_comma.NextElement().value);
  ASSERT_THAT(missing_comma.SkipValue(), IsOk());
  EXPECT_THAT(missing_comma.NextElement().error, FailsWith(HasSubstr("'2' at offset 3")));
  JsonReader trailing_comma("{\"a\":1,}");
  ASSERT_THAT(trailing_comma.BeginObject(), IsOk());
  ASSERT_TRUE(trailing_comma.NextMember(key).value);
  ASSERT_THAT(trailing_comma.SkipValue(), IsOk());
  EXPECT_THAT(trailing_comma.NextMember(key).error, FailsWith(HasSubstr("'}' at offset 7")));
}

TEST(JsonReaderTest, LimitsNestingWithoutRecursion) {
  EXPECT_THAT(skipWhole(nested(JsonReader::kMaxDepth)), IsOk());
  EXPECT_THAT(skipWhole(nested(JsonReader::kMaxDepth + 1)),
              FailsWith("json: nesting deeper than 10000 levels at offset 10000"));
  // Far deeper input fails as quickly, however it goes on.
  EXPECT_THAT(skipWhole(std::string(1'000'000, '[')), FailsWith(HasSubstr("nesting deeper")));
  std::string objects;
  for (int i = 0; i < 20'000; ++i) objects += "{\"a\":";
  EXPECT_THAT(skipWhole(objects), FailsWith(HasSubstr("nesting deeper")));

  // Containers entered by the caller count too.
  const std::string inner_too_deep = "[" + nested(JsonReader::kMaxDepth) + "]";
  JsonReader in(inner_too_deep);
  ASSERT_THAT(in.BeginArray(), IsOk());
  ASSERT_TRUE(in.NextElement().value);
  EXPECT_THAT(in.SkipValue(), FailsWith(HasSubstr("nesting deeper")));
}

}  // namespace
}  // namespace vantrel
