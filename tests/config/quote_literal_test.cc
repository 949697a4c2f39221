#include <gtest/gtest.h>

#include <string>

#include "config/quote_literal.h"

namespace vantrel {
namespace {

struct QuoteCase {
  std::string input;
  std::string quoted;  // without the surrounding double quotes
};

TEST(QuoteLiteralTest, Table) {
  const QuoteCase cases[] = {
      {"", ""},
      {"/usr/local/bin/vantrel.ini", "/usr/local/bin/vantrel.ini"},
      {"a b~!@#$%^&*()", "a b~!@#$%^&*()"},
      {"a\"b\\c", "a\\\"b\\\\c"},
      {"\a\b\f\n\r\t\v", "\\a\\b\\f\\n\\r\\t\\v"},
      {std::string("\0\x01\x1F\x7F", 4), "\\x00\\x01\\x1f\\x7f"},     // other controls
      {"\xFF\xFE", "\\xff\\xfe"},                                     // invalid bytes
      {"a\xC3", "a\\xc3"},                                            // truncated sequence
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},                            // encoded surrogate
      {"\xC0\xAF", "\\xc0\\xaf"},                                     // overlong
      {"\xC2\x80\xC2\x85\xC2\x9F", "\\u0080\\u0085\\u009f"},          // C1 controls are characters
      {"\xC2\xA0\xE3\x80\x80\xE2\x80\xA8", "\\u00a0\\u3000\\u2028"},  // other spaces
      {"\xE2\x80\x8B\xEF\xBB\xBF", "\\u200b\\ufeff"},                 // format characters
      {"\xEE\x80\x80\xCD\xB8", "\\ue000\\u0378"},                     // private use, unassigned
      {"\xF3\xA0\x80\x81\xF3\xB0\x80\x80\xF4\x8F\xBF\xBF",
       "\\U000e0001\\U000f0000\\U0010ffff"},  // beyond U+FFFF
      // Letters, marks, numbers, punctuation and symbols stand as they are.
      {"\xC3\xA9\xE4\xB8\xAD", "\xC3\xA9\xE4\xB8\xAD"},                  // é 中
      {"e\xCC\x81", "e\xCC\x81"},                                        // combining acute accent
      {"\xD9\xA3\xE2\x85\xA7", "\xD9\xA3\xE2\x85\xA7"},                  // ٣ Ⅷ
      {"\xC2\xAB\xC2\xBB", "\xC2\xAB\xC2\xBB"},                          // « »
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80"},  // € 😀
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // a real U+FFFD is a symbol
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    EXPECT_EQ(QuoteLiteral(c.input), "\"" + c.quoted + "\"");
  }
}

}  // namespace
}  // namespace vantrel
