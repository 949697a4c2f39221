#include "config/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

TEST(ShownTextTest, KeepsPrintableTextAndEscapesTheRest) {
  EXPECT_EQ(ShownText("home.example.com"), "home.example.com");
  EXPECT_EQ(ShownText("\xE7\x99\xBB\xE5\xBD\x95 ok"), "\xE7\x99\xBB\xE5\xBD\x95 ok");
  EXPECT_EQ(ShownText("a\tb\x1b[31m"), "a\\u{0009}b\\u{001B}[31m");
  EXPECT_EQ(ShownText("\xEF\xBB\xBFx\xC2\x85"), "\\u{FEFF}x\\u{0085}");
  EXPECT_EQ(ShownText("\xE2\x80\xAEtxt"), "\\u{202E}txt");
  EXPECT_EQ(ShownText("\xff\xc3"), "\\xFF\\xC3");
}

TEST(ShownTextTest, CutsLongTextAfterTheLimit) {
  const std::string long_text(kMaxShownChars + 5, 'a');
  EXPECT_EQ(ShownText(long_text), std::string(kMaxShownChars, 'a') + "...");
  EXPECT_EQ(ShownText(long_text, 3), "aaa...");
  EXPECT_EQ(ShownText(std::string(kMaxShownChars, 'a')), std::string(kMaxShownChars, 'a'));
}

TEST(SecretHintTest, LengthAndAtMostTheFirstFourCharacters) {
  EXPECT_EQ(SecretHint("0123456789abcdef0123456789abcdef"), "32 characters, beginning '0123'");
  EXPECT_EQ(SecretHint("abcdefg"), "7 characters");
  EXPECT_EQ(SecretHint("a"), "1 character");
  EXPECT_EQ(SecretHint(""), "0 characters");
  // Characters, not bytes: four of them, whole.
  EXPECT_EQ(SecretHint("\xE7\x99\xBB\xE5\xBD\x95\xE7\x99\xBB\xE5\xBD\x95xyzw"),
            "8 characters, beginning '\xE7\x99\xBB\xE5\xBD\x95\xE7\x99\xBB\xE5\xBD\x95'");
}

}  // namespace
}  // namespace vantrel
