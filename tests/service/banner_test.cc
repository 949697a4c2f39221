#include <gtest/gtest.h>

#include "service/banner.h"
#include "support/about.h"

namespace vantrel {
namespace {

TEST(BannerTest, FiveLinesWithFullWidthColons) {
  const std::string rule = "----------------------------------------\n";
  EXPECT_EQ(BannerText(), std::string("welcome to our website ") + kWebsite + "\n" + rule +
                              "腾讯扣扣：" + kContactNumber + "\n" + "电子邮箱：" + kContactEmail +
                              "\n" + rule);
  EXPECT_EQ(rule.size(), 41u);
}

}  // namespace
}  // namespace vantrel
