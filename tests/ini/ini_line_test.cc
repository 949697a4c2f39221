#include "ini/ini_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

using Kind = IniLine::Kind;

TEST(ReadIniLineTest, KindsNamesAndValues) {
  struct Case {
    std::string line;
    Kind kind;
    std::string name;
    std::string value;
    bool quoted;
  };
  const Case cases[] = {
      {"", Kind::kShort, "", "", false},
      {" a= \r", Kind::kShort, "", "", false},
      {"[]", Kind::kShort, "", "", false},
      {"# a = 1", Kind::kComment, "", "", false},
      {"  ; a = 1", Kind::kComment, "", "", false},
      {"[ common ]", Kind::kHeader, "common", "", false},
      {"[domain <home>]\r", Kind::kHeader, "domain <home>", "", false},
      {"[ ]", Kind::kIgnored, "", "", false},
      {"id:12345", Kind::kIgnored, "", "", false},
      {"= value", Kind::kIgnored, "", "", false},
      {" token = abc \r", Kind::kEntry, "token", "abc", false},
      {"prefix = www ; home", Kind::kEntry, "prefix", "www ; home", false},
      {"key value with spaces", Kind::kEntry, "key", "value with spaces", false},
      {"a b=c", Kind::kEntry, "a b", "c", false},
      {"[domain <home>", Kind::kEntry, "[domain", "<home>", false},
      {"k = \" x \"", Kind::kEntry, "k", " x ", true},
      {"k = `'`", Kind::kEntry, "k", "'", true},
      {"k = \"x'", Kind::kEntry, "k", "\"x'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const IniLine line = ReadIniLine(c.line);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.name, c.name);
    EXPECT_EQ(line.value, c.value);
    EXPECT_EQ(line.quoted, c.quoted);
  }
}

TEST(ForEachIniLineTest, NumbersEveryLineFromOne) {
  std::vector<std::pair<int, std::string>> seen;
  ForEachIniLine("\n[common]\r\nid = 1\n", [&](int number, std::string_view line) {
    seen.emplace_back(number, std::string(line));
  });
  const std::vector<std::pair<int, std::string>> expected = {
      {1, ""}, {2, "[common]\r"}, {3, "id = 1"}, {4, ""}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace vantrel
