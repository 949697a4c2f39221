#include "support/text.h"

#include <gtest/gtest.h>

#include "tests/testing/error_matchers.h"

namespace vantrel {
namespace {

using testing::FailsWith;
using testing::IsOk;

TEST(ErrorTest, SuccessIsAbsenceNotEmptyText) {
  EXPECT_THAT(Error(), IsOk());
  const Error empty = Error::Fail("");
  EXPECT_FALSE(empty.ok());
  EXPECT_EQ(empty.Message(), "");
  EXPECT_NE(empty, Error());
  EXPECT_THAT(Error::Fail("ip not found"), FailsWith("ip not found"));
}

struct TrimCase {
  std::string input;
  std::string expected;
};

TEST(TrimSpaceTest, Table) {
  const TrimCase cases[] = {
      {"", ""},
      {"  203.0.113.7\r\n", "203.0.113.7"},
      {" \t\n\v\f\r", ""},
      {"a b", "a b"},
      {"\xC2\x85x\xC2\xA0", "x"},                      // U+0085, U+00A0
      {"\xE1\x9A\x80x\xE3\x80\x80", "x"},              // U+1680, U+3000
      {"\xE2\x80\x80\xE2\x80\x8Ax\xE2\x80\xAF", "x"},  // U+2000, U+200A, U+202F
      {"\xE2\x80\xA8\xE2\x80\xA9x\xE2\x81\x9F", "x"},  // U+2028, U+2029, U+205F
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},              // U+200B is not white space
      {"\xEF\xBB\xBF[a]", "\xEF\xBB\xBF[a]"},          // a byte-order mark is not either
      {"\x85x\xA0", "\x85x\xA0"},                      // lone bytes are not characters
      {" \xA0 ", "\xA0"},
      {"x \xC2", "x \xC2"},                // truncated sequence at the end
      {"\xE0\x80\xA0x", "\xE0\x80\xA0x"},  // overlong encoding of a space
  };
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    EXPECT_EQ(TrimSpace(c.input), c.expected);
  }
}

}  // namespace
}  // namespace vantrel
