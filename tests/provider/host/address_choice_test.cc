#include <linux/if_addr.h>
#include <linux/rtnetlink.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "provider/address/ip_address.h"
#include "provider/host/address_dump.h"
#include "provider/host/interface_address.h"
#include "tests/testing/error_matchers.h"
#include "tests/testing/netlink_messages.h"

namespace vantrel {
namespace {

using testing::FailsWith;
using testing::IsOk;

constexpr unsigned kEth0 = 2;
constexpr unsigned kWlan0 = 3;

// An address of eth0 as the kernel reports a configured one: scope global, permanent, both
// lifetimes forever.
KernelAddress at(const std::string& text) {
  KernelAddress entry;
  entry.interface_index = kEth0;
  entry.address = ParseIpAddress(text).value();
  entry.scope = RT_SCOPE_UNIVERSE;
  entry.flags = IFA_F_PERMANENT;
  return entry;
}

// An address from router advertisements: not permanent, with lifetimes.
KernelAddress autoconfigured(const std::string& text, std::uint32_t preferred,
                             std::uint32_t valid = 86400, std::uint32_t flags = 0) {
  KernelAddress entry = at(text);
  entry.flags = flags;
  entry.preferred_lifetime = preferred;
  entry.valid_lifetime = valid;
  return entry;
}

KernelAddress flagged(const std::string& text, std::uint32_t flags) {
  KernelAddress entry = at(text);
  entry.flags = flags;
  return entry;
}

KernelAddress scoped(const std::string& text, std::uint8_t scope) {
  KernelAddress entry = at(text);
  entry.scope = scope;
  return entry;
}

KernelAddress onInterface(KernelAddress entry, unsigned index) {
  entry.interface_index = index;
  return entry;
}

struct Case {
  std::string name;
  std::vector<KernelAddress> addresses;
  std::string want;  // the chosen address, or the error's text when `fails`
  bool fails = false;
};

TEST(AddressChoiceTest, PicksTheLongestLivedGlobalAddressOfTheInterface) {
  const Case cases[] = {
      {"the one global address", {at("2001:db8::1")}, "2001:db8::1"},
      {"a temporary address is passed over however long it lives",
       {flagged("2001:db8::1", IFA_F_TEMPORARY), autoconfigured("2001:db8::ff", 3600)},
       "2001:db8::ff"},
      {"a deprecated address is passed over",
       {flagged("2001:db8::1", IFA_F_DEPRECATED), autoconfigured("2001:db8::2", 60)},
       "2001:db8::2"},
      {"a preferred lifetime of 0 is deprecated without the flag",
       {autoconfigured("2001:db8::1", 0, 7200), autoconfigured("2001:db8::2", 60)},
       "2001:db8::2"},
      {"unique local addresses are passed over",
       {at("fc00::1"), at("fd12:3456::1"), at("2001:db8::9")},
       "2001:db8::9"},
      {"a link-local address is passed over", {at("fe80::1"), at("2001:db8::9")}, "2001:db8::9"},
      {"an IPv4-compatible address is passed over",
       {at("::192.0.2.1"), at("2001:db8::9")},
       "2001:db8::9"},
      {"tentative, optimistic and failed addresses are passed over",
       {flagged("2001:db8::1", IFA_F_TENTATIVE),
        flagged("2001:db8::2", IFA_F_TENTATIVE | IFA_F_OPTIMISTIC),
        flagged("2001:db8::3", IFA_F_DADFAILED), flagged("2001:db8::4", IFA_F_DADFAILED | 0x40),
        autoconfigured("2001:db8::9", 10)},
       "2001:db8::9"},
      {"a global address of a narrower scope is passed over",
       {scoped("2001:db8::1", RT_SCOPE_SITE), scoped("2001:db8::2", RT_SCOPE_LINK),
        scoped("2001:db8::3", RT_SCOPE_HOST), at("2001:db8::9")},
       "2001:db8::9"},
      {"flags that say nothing against an address do not count",
       {flagged("2001:db8::9", IFA_F_NODAD | IFA_F_HOMEADDRESS | IFA_F_MANAGETEMPADDR |
                                   IFA_F_NOPREFIXROUTE | IFA_F_MCAUTOJOIN | IFA_F_STABLE_PRIVACY)},
       "2001:db8::9"},
      {"the longest preferred lifetime wins",
       {autoconfigured("2001:db8::1", 100), autoconfigured("2001:db8::2", 3600, 3600),
        autoconfigured("2001:db8::3", 600, 1000000)},
       "2001:db8::2"},
      {"forever outlives any number of seconds",
       {autoconfigured("2001:db8::1", 0xFFFFFFFE), autoconfigured("2001:db8::2", kForeverLifetime)},
       "2001:db8::2"},
      {"on a tie the lowest address wins",
       {at("2001:db8::3"), at("2001:db8::1"), at("2001:db8::2")},
       "2001:db8::1"},
      {"the tie goes by bytes, not by text",
       {at("2001:db8::10"), at("2001:db8::a")},
       "2001:db8::a"},
      {"other interfaces' addresses do not count",
       {onInterface(at("2001:db8::1"), kWlan0), autoconfigured("2001:db8::5", 60),
        onInterface(at("2001:db8::2"), 0)},
       "2001:db8::5"},
      {"no address at all", {}, "no global IPv6 address on eth0", true},
      {"only other interfaces have one",
       {onInterface(at("2001:db8::1"), kWlan0)},
       "no global IPv6 address on eth0",
       true},
      {"none left, each with its reason",
       {at("fe80::1"), at("fd00::2"), flagged("2001:db8::3", IFA_F_TEMPORARY),
        autoconfigured("2001:db8::4", 0), onInterface(at("2001:db8::5"), kWlan0)},
       "no global IPv6 address on eth0; found fe80::1 (link-local), fd00::2 (unique local), "
       "2001:db8::3 (temporary), 2001:db8::4 (deprecated)",
       true},
      {"special addresses",
       {scoped("::", RT_SCOPE_HOST), scoped("::1", RT_SCOPE_HOST), at("ff02::1"), at("ff0e::1"),
        at("::ffff:192.0.2.1"), at("fec0::1"), scoped("2001:db8::1", RT_SCOPE_SITE),
        flagged("2001:db8::2", IFA_F_TENTATIVE), flagged("2001:db8::3", IFA_F_DADFAILED)},
       "no global IPv6 address on eth0; found :: (unspecified), ::1 (loopback), ff02::1 "
       "(multicast), ff0e::1 (multicast), 192.0.2.1 (IPv4-mapped), fec0::1 (site-local), "
       "2001:db8::1 (not scope global), 2001:db8::2 (tentative) and 1 more",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The kernel's order must not matter: the same list backwards gives the same answer.
    const std::vector<KernelAddress> backwards(c.addresses.rbegin(), c.addresses.rend());
    for (const auto* addresses : {&c.addresses, &backwards}) {
      const Result<IpAddress> chosen = ChooseInterfaceAddress(*addresses, kEth0, "eth0");
      if (!c.fails) {
        ASSERT_THAT(chosen.error, IsOk());
        EXPECT_EQ(FormatIpAddress(chosen.value), c.want);
      } else if (addresses == &c.addresses) {
        EXPECT_THAT(chosen.error, FailsWith(c.want));
        EXPECT_EQ(chosen.value, IpAddress{});
      } else {
        // The addresses passed over are listed in the kernel's order.
        EXPECT_THAT(chosen.error,
                    FailsWith(::testing::StartsWith("no global IPv6 address on eth0")));
      }
    }
  }
}

// The IPv4 choice: the same flags, scope and order, with public addresses for global ones.
TEST(AddressChoiceTest, PicksThePublicIpv4AddressOfTheInterface) {
  const Case cases[] = {
      {"the one public address", {at("203.0.113.7")}, "203.0.113.7"},
      {"private, carrier-grade NAT and link-local addresses are passed over",
       {at("10.1.2.3"), at("172.16.0.1"), at("192.168.1.1"), at("100.64.3.4"), at("169.254.1.1"),
        at("198.51.100.20")},
       "198.51.100.20"},
      {"the edges of the ranges are public",
       {at("172.32.0.1"), at("100.128.0.1"), at("11.0.0.1")},
       "11.0.0.1"},
      {"on a tie the lowest address wins", {at("203.0.113.9"), at("198.51.100.1")}, "198.51.100.1"},
      {"a deprecated address is passed over",
       {autoconfigured("192.0.2.1", 0, 600), autoconfigured("192.0.2.2", 60)},
       "192.0.2.2"},
      {"other interfaces' addresses do not count",
       {onInterface(at("192.0.2.1"), kWlan0), at("192.0.2.200")},
       "192.0.2.200"},
      {"no address at all", {}, "no public IPv4 address on eth0", true},
      {"only a carrier-grade NAT address",
       {at("100.64.3.4")},
       "no public IPv4 address on eth0; found 100.64.3.4 (carrier-grade NAT): an A record cannot "
       "reach this host; use an AAAA record",
       true},
      {"only private and host addresses",
       {at("192.168.1.5"), scoped("127.0.0.1", RT_SCOPE_HOST), at("169.254.7.7"), at("0.0.0.0"),
        scoped("192.0.2.1", RT_SCOPE_HOST)},
       "no public IPv4 address on eth0; found 192.168.1.5 (private), 127.0.0.1 (loopback), "
       "169.254.7.7 (link-local), 0.0.0.0 (unspecified), 192.0.2.1 (not scope global): an A "
       "record cannot reach this host",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<IpAddress> chosen = ChooseInterfaceIpv4Address(c.addresses, kEth0, "eth0");
    if (c.fails) {
      EXPECT_THAT(chosen.error, FailsWith(c.want));
      EXPECT_EQ(chosen.value, IpAddress{});
      continue;
    }
    ASSERT_THAT(chosen.error, IsOk());
    EXPECT_EQ(FormatIpAddress(chosen.value), c.want);
    // The address chosen before stays while it is public, though another would win now.
    const std::vector<KernelAddress> more = [&] {
      std::vector<KernelAddress> with_lower = c.addresses;
      with_lower.push_back(at("1.0.0.1"));
      return with_lower;
    }();
    EXPECT_EQ(FormatIpAddress(ChooseInterfaceIpv4Address(more, kEth0, "eth0", chosen.value).value),
              c.want);
  }
}

// Two prefixes from two routers, each refreshed by its own router advertisements: whichever was
// refreshed last has the longer preferred lifetime. Each step is a dump of the kernel's
// addresses as it sends it; the lookup keeps what it chose until that address is gone or no
// longer preferred, instead of following the lead back and forth.
TEST(AddressChoiceTest, KeepsTheCurrentAddressWhileItStaysEligible) {
  constexpr std::uint32_t kSequence = 9;
  const auto dumpOf = [](std::initializer_list<KernelAddress> entries) {
    testing::NetlinkBytes bytes;
    for (const KernelAddress& entry : entries) {
      const testing::NetlinkBytes message = testing::AddressMessage(entry, kSequence);
      bytes.insert(bytes.end(), message.begin(), message.end());
    }
    const testing::NetlinkBytes done = testing::DoneMessage(kSequence);
    bytes.insert(bytes.end(), done.begin(), done.end());
    return bytes;
  };
  const KernelAddress link = scoped("fe80::1", RT_SCOPE_LINK);
  struct Step {
    std::string what;
    testing::NetlinkBytes dump;
    std::string want;  // the address chosen, or the error's start
  };
  const Step steps[] = {
      {"the first prefix leads",
       dumpOf({link, autoconfigured("2001:db8:1::5", 1800), autoconfigured("2001:db8:2::5", 1200)}),
       "2001:db8:1::5"},
      {"the second prefix was refreshed",
       dumpOf({link, autoconfigured("2001:db8:1::5", 1100), autoconfigured("2001:db8:2::5", 1800)}),
       "2001:db8:1::5"},
      {"the first again",
       dumpOf({link, autoconfigured("2001:db8:1::5", 1800), autoconfigured("2001:db8:2::5", 1700)}),
       "2001:db8:1::5"},
      {"a third, permanent address comes",
       dumpOf({at("2001:db8:3::5"), autoconfigured("2001:db8:1::5", 1700),
               autoconfigured("2001:db8:2::5", 1600)}),
       "2001:db8:1::5"},
      {"the first is deprecated: the longest-lived of the rest",
       dumpOf({at("2001:db8:3::5"), autoconfigured("2001:db8:1::5", 0, 600),
               autoconfigured("2001:db8:2::5", 1500)}),
       "2001:db8:3::5"},
      {"the first is preferred again, but another is current",
       dumpOf({autoconfigured("2001:db8:1::5", 1800), at("2001:db8:3::5")}), "2001:db8:3::5"},
      {"the current one is gone",
       dumpOf({link, autoconfigured("2001:db8:2::5", 60), autoconfigured("2001:db8:1::5", 1700)}),
       "2001:db8:1::5"},
      {"it turns temporary",
       dumpOf({autoconfigured("2001:db8:1::5", 1700, 86400, IFA_F_TEMPORARY),
               autoconfigured("2001:db8:2::5", 60)}),
       "2001:db8:2::5"},
      {"none is left", dumpOf({link}), "no global IPv6 address on eth0; found fe80::1"},
      {"after a failed choice, the one chosen before stays current",
       dumpOf({autoconfigured("2001:db8:1::5", 100), autoconfigured("2001:db8:2::5", 50)}),
       "2001:db8:2::5"},
  };
  std::optional<IpAddress> current;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const Result<AddressDumpPart> dump = ParseAddressDump(step.dump, kSequence);
    ASSERT_THAT(dump.error, IsOk());
    ASSERT_TRUE(dump.value.done);
    const Result<IpAddress> chosen =
        ChooseInterfaceAddress(dump.value.addresses, kEth0, "eth0", current);
    if (!chosen.error.ok()) {
      EXPECT_THAT(chosen.error, FailsWith(::testing::StartsWith(step.want)));
      continue;
    }
    EXPECT_EQ(FormatIpAddress(chosen.value), step.want);
    current = chosen.value;
  }
}

}  // namespace
}  // namespace vantrel
