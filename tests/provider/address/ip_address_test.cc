#include "provider/address/ip_address.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel {
namespace {

struct Case {
  std::string text;
  std::optional<std::string> canonical;  // nullopt: must not parse
};

std::optional<std::string> roundTrip(const std::string& text) {
  const std::optional<IpAddress> address = ParseIpAddress(text);
  if (!address) return std::nullopt;
  return FormatIpAddress(*address);
}

TEST(IpAddressTest, ParsesIpv4WithDecimalFields) {
  const Case cases[] = {
      {"203.0.113.7", "203.0.113.7"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      // Leading zeros are decimal, never octal.
      {"010.001.002.003", "10.1.2.3"},
      {"0000010.0.0.0255", "10.0.0.255"},
      {"00000000000000000000000001.2.3.4", "1.2.3.4"},
      {"256.1.1.1", std::nullopt},
      {"1.2.3.256", std::nullopt},
      {"1000.1.1.1", std::nullopt},
      {"99999999999999999999999.1.1.1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1..2.3", std::nullopt},
      {".1.2.3", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"+1.2.3.4", std::nullopt},
      {"1.2.3.-4", std::nullopt},
      {"0x1.2.3.4", std::nullopt},
      {"1.2.3.4 ", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4/24", std::nullopt},
      {"1.2.3.4:80", std::nullopt},
      {"\xd9\xa1.2.3.4", std::nullopt},  // ARABIC-INDIC DIGIT ONE is not a digit here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(roundTrip(c.text), c.canonical);
  }
}

TEST(IpAddressTest, ParsesIpv6TextForms) {
  const Case cases[] = {
      {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
      {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
      {"::", "::"},
      {"::1", "::1"},
      {"1::", "1::"},
      {"1:2:3:4:5:6:7::", "1:2:3:4:5:6:7:0"},  // "::" may stand for one group
      {"::2:3:4:5:6:7:8", "0:2:3:4:5:6:7:8"},
      {"fe80::abcd:EF01", "fe80::abcd:ef01"},
      {"0:0:0:0:0:0:0:0", "::"},
      // A dotted IPv4 part fills the last 32 bits.
      {"::ffff:203.0.113.7", "203.0.113.7"},
      {"0:0:0:0:0:FFFF:CB00:7107", "203.0.113.7"},
      {"::ffff:010.1.2.3", "10.1.2.3"},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
      {"::1.2.3.4", "::102:304"},
      {"64:ff9b::192.0.2.33", "64:ff9b::c000:221"},
      {"1:2:3:4:5:6:7:8:9", std::nullopt},
      {"1:2:3:4:5:6:7", std::nullopt},
      {"1:2:3:4:5:6:7:8::", std::nullopt},  // "::" must stand for at least one group
      {"::1:2:3:4:5:6:7:8", std::nullopt},
      {"1::2::3", std::nullopt},
      {":::", std::nullopt},
      {":1::", std::nullopt},
      {"1::2:", std::nullopt},
      {":1:2:3:4:5:6:7", std::nullopt},
      {"12345::", std::nullopt},
      {"g::", std::nullopt},
      {"fe80::1%eth0", std::nullopt},  // no zones
      {"[::1]", std::nullopt},
      {"::1.2.3", std::nullopt},
      {"::1.2.3.4:5", std::nullopt},  // the dotted part only comes last
      {"1.2.3.4::", std::nullopt},    // the first '.' makes it IPv4
      {"1:2:3:4:5:6:7:1.2.3.4", std::nullopt},
      {"1.2::3:4", std::nullopt},
      {"::ffff:256.1.1.1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(roundTrip(c.text), c.canonical);
  }
}

TEST(IpAddressTest, FormatsTheCanonicalForm) {
  const Case cases[] = {
      // A lone zero group stays a zero.
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},
      // The longest run wins; on a tie the first.
      {"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
      {"1:0:0:2:0:0:3:4", "1::2:0:0:3:4"},
      // No leading zeros within groups, lower case.
      {"2001:0DB8:00A0:0000:0000:000B:0C00:0001", "2001:db8:a0::b:c00:1"},
      // Only the IPv4-mapped range is dotted; its neighbours are not.
      {"::ffff:0:0", "0.0.0.0"},
      {"::fffe:1.2.3.4", "::fffe:102:304"},
      {"0:0:0:0:1:ffff:1.2.3.4", "::1:ffff:102:304"},
      {"ffff::", "ffff::"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(roundTrip(c.text), c.canonical);
  }
}

TEST(IpAddressTest, RejectsTextsThatAreNoAddress) {
  for (const std::string text : {"", ".", ":", "localhost", "example.com", "ip.example", "<html>",
                                 "1", "1234", "one.two.three.four"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseIpAddress(text), std::nullopt);
  }
}

TEST(IpAddressTest, HoldsIpv4AddressesMapped) {
  const IpAddress expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 203, 0, 113, 7};
  EXPECT_EQ(ParseIpAddress("203.0.113.7"), expected);
  EXPECT_EQ(ParseIpAddress("::ffff:cb00:7107"), expected);
}

}  // namespace
}  // namespace vantrel
