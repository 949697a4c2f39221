#include "provider/tencentcloud/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

TEST(JsonTextTest, EscapesWhatJsonRequiresAndKeepsUtf8) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"home", "\"home\""},
      {"\xE9\xBB\x98\xE8\xAE\xA4", "\"\xE9\xBB\x98\xE8\xAE\xA4\""},  // 默认, as it is
      {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x00\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001F\x7F\""},
      {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},  // U+2028 needs no escape in JSON
      {"a\xFF"
       "b\xC3",
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},  // invalid bytes: U+FFFD
  };
  for (const auto& c : cases) {
    std::string out = "[";
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, "[" + c.json) << c.text;
  }
}

}  // namespace
}  // namespace vantrel
