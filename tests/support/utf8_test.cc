#include "support/utf8.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Utf8Test, DecodesValidAndRejectsInvalidSequences) {
  struct Case {
    std::string bytes;
    char32_t code;
    std::size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"a", U'a', 1, true},
      {"\xC3\xA9", 0xE9, 2, true},
      {"\xE9\xBB\x98", 0x9ED8, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\x80", kReplacementChar, 1, false},              // stray continuation
      {"\xC0\xAF", kReplacementChar, 1, false},          // overlong
      {"\xED\xA0\x80", kReplacementChar, 1, false},      // surrogate
      {"\xF4\x90\x80\x80", kReplacementChar, 1, false},  // above U+10FFFF
      {"\xE9\xBB", kReplacementChar, 1, false},          // truncated
      {"\xFF", kReplacementChar, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    const Utf8Char got = DecodeUtf8(c.bytes, 0);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(got.valid, c.valid);
  }
}

TEST(Utf8Test, DecodesBackwardsLikeForwards) {
  EXPECT_EQ(DecodeLastUtf8("x\xE9\xBB\x98", 4).code, 0x9ED8u);
  EXPECT_FALSE(DecodeLastUtf8("x\xBB\x98", 3).valid);
  EXPECT_EQ(DecodeLastUtf8("x\xBB\x98", 3).length, 1u);
  EXPECT_FALSE(DecodeLastUtf8("\x80\x80\x80\x80\x80", 5).valid);
}

TEST(Utf8Test, ToValidUtf8ReplacesEachInvalidByte) {
  EXPECT_EQ(ToValidUtf8("a\xFF\xE9\xBB"
                        "b\xE9\xBB\x98"),
            "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
            "b\xE9\xBB\x98");
  std::string round;
  for (char32_t c : {U'a', char32_t{0xE9}, char32_t{0x9ED8}, char32_t{0x1F600}})
    AppendUtf8(round, c);
  EXPECT_EQ(round, "a\xC3\xA9\xE9\xBB\x98\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace vantrel
