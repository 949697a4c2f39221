#include "service/banner.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// The banner byte for byte: 腾讯扣扣： and 电子邮箱： spelled out in UTF-8, each label ending in
// the full-width colon U+FF1A, between two rules of 40 hyphen-minus characters.
TEST(BannerTest, FiveLinesWithFullWidthColons) {
  EXPECT_EQ(BannerText(),
            "welcome to our website https://vantrel.example.org\n"
            "----------------------------------------\n"
            "\xE8\x85\xBE\xE8\xAE\xAF\xE6\x89\xA3\xE6\x89\xA3\xEF\xBC\x9A"
            "0000000000\n"
            "\xE7\x94\xB5\xE5\xAD\x90\xE9\x82\xAE\xE7\xAE\xB1\xEF\xBC\x9A"
            "vantrel@example.org\n"
            "----------------------------------------\n");
}

}  // namespace
}  // namespace vantrel
