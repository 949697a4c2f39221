#include "ini/name_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

struct MatchCase {
  std::string pattern;
  std::string name;
  bool matches;
};

TEST(NamePatternTest, MatchesTable) {
  const MatchCase cases[] = {
      {"b", "abc", true},  // unanchored search
      {"^b", "abc", false},
      {"c$", "abc", true},
      {"^a.c$", "a\rc", true},   // "." takes a carriage return
      {"^a.c$", "a\nc", false},  // but not a newline
      {"^b", "a\nb", false},     // "^" and "$" mark the ends of the whole name, not of lines
      {"a$", "a\nb", false},
      {"(?m)^b", "a\nb", true},  // unless the pattern asks for lines
      {"^.$", "\xFF", true},     // an invalid byte is one character
      {"^..$", "\xFF", false},
      {"^.$", "\xC3\xA9", true},        // a valid sequence is one character too
      {"^...$", "\xF0\x9F\x98", true},  // truncated four-byte sequence: three invalid bytes
      {"^\\x{FFFD}$", "\x80", true},    // ...which read as U+FFFD
      {"^domain<.+>$", "domain<\xFF>", true},
      {"^domain<.+>$", "domain<>", false},
      {"^domain<.+>$", "domain<a>b>", true},
      {"^Domain", "domain", false},  // no case folding
      {"", "anything", true},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.pattern) + " in " + ::testing::PrintToString(c.name));
    const NamePattern pattern(c.pattern);
    EXPECT_TRUE(pattern.valid());
    EXPECT_EQ(pattern.FindsMatchIn(c.name), c.matches);
  }
}

TEST(NamePatternTest, InvalidPatternMatchesNothing) {
  for (const std::string text : {"(", "[a", "a**", "\\", "x{2,1}", "(?z)", "a{1001}", "\xFF"}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const NamePattern pattern(text);
    EXPECT_FALSE(pattern.valid());
    EXPECT_FALSE(pattern.FindsMatchIn(""));
    EXPECT_FALSE(pattern.FindsMatchIn(text));
  }
}

}  // namespace
}  // namespace vantrel
