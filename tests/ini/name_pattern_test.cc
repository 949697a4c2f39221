#include "ini/name_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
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
      {"^b", "b", true},
      {"c$", "abc", true},
      {"^a.c$", "a\rc", true},   // "." takes a carriage return
      {"^a.c$", "a\nc", false},  // but not a newline
      {"^b", "a\nb", false},     // "^" and "$" mark the ends of the whole name, not of lines
      {"a$", "a\nb", false},
      {"a$", "ba", true},
      {"(?m)^b", "a\nb", true},  // unless the pattern asks for lines
      {"^.$", "\xFF", true},     // an invalid byte is one character
      {"^..$", "\xFF", false},
      {"^..$", "ab", true},
      {"^.$", "\xC3\xA9", true},        // a valid sequence is one character too
      {"^...$", "\xF0\x9F\x98", true},  // truncated four-byte sequence: three invalid bytes
      {"^\\x{FFFD}$", "\x80", true},    // ...which read as U+FFFD
      {"^domain<.+>$", "domain<\xFF>", true},
      {"^domain<.+>$", "domain<>", false},
      {"^domain<.+>$", "domain<a>b>", true},
      {"^Domain", "domain", false},  // no case folding
      {"^Domain", "Domain", true},
      {"", "anything", true},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.pattern) + " in " + ::testing::PrintToString(c.name));
    EXPECT_EQ(NamePattern(c.pattern).FindsMatchIn(c.name), c.matches);
  }
  // An invalid pattern matches nothing, so a pattern that matches some name of the table is
  // valid: each one must, for its "false" rows to be about matching at all.
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.pattern));
    EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const MatchCase& other) {
      return other.pattern == c.pattern && other.matches;
    }));
  }
}

TEST(NamePatternTest, InvalidPatternMatchesNothing) {
  for (const std::string text : {"(", "[a", "a**", "\\", "x{2,1}", "(?z)", "a{1001}", "\xFF"}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const NamePattern pattern(text);
    EXPECT_FALSE(pattern.FindsMatchIn(""));
    EXPECT_FALSE(pattern.FindsMatchIn(text));
  }
}

}  // namespace
}  // namespace vantrel
