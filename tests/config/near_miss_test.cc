#include "config/near_miss.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vantrel {
namespace {

TEST(EditDistanceTest, EditsAndSwapsCountOneEachWithoutCase) {
  EXPECT_EQ(EditDistance("token", "token"), 0u);
  EXPECT_EQ(EditDistance("Token", "token"), 0u);
  EXPECT_EQ(EditDistance("tokne", "token"), 1u);  // neighbours swapped
  EXPECT_EQ(EditDistance("tokens", "token"), 1u);
  EXPECT_EQ(EditDistance("tken", "token"), 1u);
  EXPECT_EQ(EditDistance("taken", "token"), 1u);
  EXPECT_EQ(EditDistance("", "id"), 2u);
  EXPECT_EQ(EditDistance("domain", "common"), 3u);
}

TEST(NearestNameTest, CaseFirstThenTheClosestWithinReach) {
  const std::string_view keys[] = {"id", "token"};
  struct Case {
    std::string name;
    std::string nearest;
  };
  const Case cases[] = {
      {"ID", "id"},  {"Token", "token"},   {"tokne", "token"}, {"tokn", "token"},
      {"ids", "id"}, {"toooken", "token"}, {"key", ""},        {"user", ""},
      {"i", "id"},   {"ipv", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NearestName(c.name, keys), c.nearest);
  }
  EXPECT_TRUE(DiffersOnlyInCase("Token", "token"));
  EXPECT_FALSE(DiffersOnlyInCase("token", "token"));
  EXPECT_FALSE(DiffersOnlyInCase("tokne", "token"));
}

}  // namespace
}  // namespace vantrel
