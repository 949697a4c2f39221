// The address lookup against the real kernel: this host's interfaces as they are, and the
// loopback interface of a network namespace of the test's own, given addresses with `ip`.
#include "provider/host/interface_address.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "provider/address/ip_address.h"
#include "provider/host/kernel_addresses.h"
#include "tests/provider/host/network_namespace.h"
#include "tests/testing/error_matchers.h"

namespace vantrel {
namespace {

using ::testing::AllOf;
using testing::FailsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::IsOk;
using testing::NamespaceRun;
using ::testing::StartsWith;
using namespace std::chrono_literals;

using IndexedAddress = std::pair<unsigned, IpAddress>;

// The IPv6 addresses that /proc/net/if_inet6 lists, the kernel's other account of them; nullopt
// when the file is missing (no IPv6 here).
std::optional<std::set<IndexedAddress>> procAddresses() {
  std::ifstream file("/proc/net/if_inet6");
  if (!file) return std::nullopt;
  std::set<IndexedAddress> addresses;
  std::string hex;
  std::string index;
  std::string rest;
  while (file >> hex >> index && std::getline(file, rest)) {
    std::string text;
    for (std::size_t i = 0; i < hex.size(); i += 4) text += (i ? ":" : "") + hex.substr(i, 4);
    addresses.emplace(std::stoul(index, nullptr, 16), ParseIpAddress(text).value());
  }
  return addresses;
}

std::set<IndexedAddress> dumpAddresses(const std::vector<KernelAddress>& dump) {
  std::set<IndexedAddress> addresses;
  for (const KernelAddress& entry : dump) addresses.emplace(entry.interface_index, entry.address);
  return addresses;
}

TEST(InterfaceAddressTest, TheKernelDumpListsWhatProcListsOnThisHost) {
  // The two are read one after the other; an address that comes or goes in between makes them
  // differ once, so a few rounds are allowed.
  std::set<IndexedAddress> from_proc;
  std::set<IndexedAddress> from_dump;
  for (int round = 0; round < 5; ++round) {
    const auto proc = procAddresses();
    if (!proc) GTEST_SKIP() << "no /proc/net/if_inet6: this host has no IPv6";
    const Result<std::vector<KernelAddress>> dump = ReadKernelIpv6Addresses();
    ASSERT_THAT(dump.error, IsOk());
    from_proc = *proc;
    from_dump = dumpAddresses(dump.value);
    if (from_proc == from_dump) break;
  }
  EXPECT_EQ(from_dump, from_proc);
}

TEST(InterfaceAddressTest, TheLoopbackInterfaceHasNoGlobalAddress) {
  EXPECT_THAT(InterfaceIpv6Address("lo").error,
              FailsWith(StartsWith("no global IPv6 address on lo")));
}

TEST(InterfaceAddressTest, NamesAMissingInterface) {
  const std::string names[] = {"vantrel-none0", "", "much-too-long-interface-name",
                               std::string("lo\0x", 4)};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Result<std::string> found = InterfaceIpv6Address(name);
    EXPECT_THAT(found.error, FailsWith("no interface named " + name));
    EXPECT_THAT(found.value, IsEmpty());
  }
}

// What InterfaceIpv6Address("lo") says: the address, or "error: " and the error.
std::string lookUpLoopback() {
  const Result<std::string> found = InterfaceIpv6Address("lo");
  return found.error.ok() ? found.value : "error: " + found.error.Message();
}

TEST(InterfaceAddressTest, FindsTheAddressAddedInANetworkNamespace) {
  const std::optional<std::string> ip = testing::FindProgram("ip");
  if (!ip) GTEST_SKIP() << "no ip program (iproute2) to add addresses with";

  const auto body = [&ip]() -> std::string {
    std::string report;
    const auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin(), *ip);
      const std::string failure = testing::RunCommand(args);
      if (!failure.empty()) report += "failed: " + failure + "\n";
    };
    run({"link", "set", "lo", "up"});
    // A global address for good; one whose preferred lifetime runs out sooner and is lower;
    // a deprecated one, lower still; a unique local one; and one with a peer, whose peer (the
    // lowest of all) is no address of this host.
    run({"-6", "addr", "add", "2001:db8:1::5/64", "dev", "lo"});
    run({"-6", "addr", "add", "2001:db8:1::3/64", "dev", "lo", "valid_lft", "600", "preferred_lft",
         "300"});
    run({"-6", "addr", "add", "2001:db8:1::1/64", "dev", "lo", "preferred_lft", "0"});
    run({"-6", "addr", "add", "fd00:1::1/64", "dev", "lo"});
    run({"-6", "addr", "add", "2001:db8:9::1", "peer", "2001:db8::2", "dev", "lo"});
    report += lookUpLoopback() + "\n";

    // The kernel's lifetimes and flags, as the dump reads them.
    const Result<std::vector<KernelAddress>> dump = ReadKernelIpv6Addresses();
    if (!dump.error.ok()) report += "dump failed: " + dump.error.Message() + "\n";
    const auto entryOf = [&dump](const std::string& text) {
      KernelAddress found;
      for (const KernelAddress& entry : dump.value) {
        if (FormatIpAddress(entry.address) == text) found = entry;
      }
      return found;
    };
    const KernelAddress shorter = entryOf("2001:db8:1::3");
    report += "2001:db8:1::3 lifetimes " + std::to_string(shorter.preferred_lifetime) + " " +
              std::to_string(shorter.valid_lifetime) + "\n";
    const bool deprecated = (entryOf("2001:db8:1::1").flags & IFA_F_DEPRECATED) != 0;
    report += std::string("2001:db8:1::1 ") + (deprecated ? "deprecated" : "not deprecated") + "\n";

    run({"-6", "addr", "del", "2001:db8:1::5/64", "dev", "lo"});
    report += lookUpLoopback() + "\n";
    run({"-6", "addr", "del", "2001:db8:9::1", "peer", "2001:db8::2", "dev", "lo"});
    report += lookUpLoopback() + "\n";
    run({"-6", "addr", "del", "2001:db8:1::3/64", "dev", "lo"});
    report += lookUpLoopback() + "\n";
    return report;
  };
  const NamespaceRun run = testing::RunInNewNetworkNamespace(body, 20s);
  if (run.outcome == NamespaceRun::Outcome::kUnavailable) GTEST_SKIP() << run.text;
  ASSERT_EQ(run.outcome, NamespaceRun::Outcome::kFinished) << run.text;

  const std::vector<std::string> report = testing::ReportLines(run.text);
  ASSERT_EQ(report.size(), 6u) << run.text;
  EXPECT_EQ(report[0], "2001:db8:1::5");
  // Seconds left: a little less than given, never more.
  unsigned preferred = 0;
  unsigned valid = 0;
  ASSERT_EQ(std::sscanf(report[1].c_str(), "2001:db8:1::3 lifetimes %u %u", &preferred, &valid), 2)
      << report[1];
  EXPECT_GE(preferred, 280u);
  EXPECT_LE(preferred, 300u);
  EXPECT_GE(valid, 580u);
  EXPECT_LE(valid, 600u);
  EXPECT_EQ(report[2], "2001:db8:1::1 deprecated");
  // The address with a peer is chosen by its own side (the peer would have been lower).
  EXPECT_EQ(report[3], "2001:db8:9::1");
  // A shorter preferred lifetime, but the only one left that is neither deprecated nor local.
  EXPECT_EQ(report[4], "2001:db8:1::3");
  EXPECT_THAT(report[5],
              AllOf(StartsWith("error: no global IPv6 address on lo; found "),
                    HasSubstr("fd00:1::1 (unique local)"), HasSubstr("2001:db8:1::1 (deprecated)"),
                    HasSubstr("::1 (loopback)")));
}

// The IPv4 lookup against the kernel: the loopback interface of the test's namespace given
// the addresses of a line behind carrier-grade NAT, then of a PPP link with a public address.
TEST(InterfaceAddressTest, FindsThePublicIpv4AddressInANetworkNamespace) {
  const std::optional<std::string> ip = testing::FindProgram("ip");
  if (!ip) GTEST_SKIP() << "no ip program (iproute2) to add addresses with";

  const auto body = [&ip]() -> std::string {
    std::string report;
    const auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin(), *ip);
      const std::string failure = testing::RunCommand(args);
      if (!failure.empty()) report += "failed: " + failure + "\n";
    };
    const auto lookUp = [&] {
      const Result<std::string> found = InterfaceIpv4Address("lo");
      report += (found.error.ok() ? found.value : "error: " + found.error.Message()) + "\n";
    };
    run({"link", "set", "lo", "up"});
    run({"-4", "addr", "del", "127.0.0.1/8", "dev", "lo"});
    lookUp();
    run({"-4", "addr", "add", "100.64.3.4/32", "dev", "lo"});
    lookUp();
    // The link's own end counts, not its peer (which is lower).
    run({"-4", "addr", "add", "203.0.113.9", "peer", "192.0.2.1", "dev", "lo"});
    run({"-4", "addr", "add", "192.168.1.1/24", "dev", "lo"});
    lookUp();
    return report;
  };
  const NamespaceRun run = testing::RunInNewNetworkNamespace(body, 20s);
  if (run.outcome == NamespaceRun::Outcome::kUnavailable) GTEST_SKIP() << run.text;
  ASSERT_EQ(run.outcome, NamespaceRun::Outcome::kFinished) << run.text;
  EXPECT_THAT(testing::ReportLines(run.text),
              ::testing::ElementsAre(
                  "error: no public IPv4 address on lo",
                  "error: no public IPv4 address on lo; found 100.64.3.4 (carrier-grade NAT): an "
                  "A record cannot reach this host; use an AAAA record",
                  "203.0.113.9"));
}

TEST(InterfaceAddressTest, NamesAMissingInterfaceForIpv4) {
  EXPECT_THAT(InterfaceIpv4Address("vantrel-none0").error,
              FailsWith("no interface named vantrel-none0"));
}

// Two addresses whose preferred lifetimes the kernel holds, refreshed in turn as two routers'
// advertisements would: the lookups keep the address they chose while it is preferred.
TEST(InterfaceAddressTest, KeepsTheAddressItChoseWhileTheKernelStillPrefersIt) {
  const std::optional<std::string> ip = testing::FindProgram("ip");
  if (!ip) GTEST_SKIP() << "no ip program (iproute2) to add addresses with";

  const auto body = [&ip]() -> std::string {
    std::string report;
    const auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin(), *ip);
      const std::string failure = testing::RunCommand(args);
      if (!failure.empty()) report += "failed: " + failure + "\n";
    };
    // Sets the lifetimes of 2001:db8:N::5 as a router advertisement refreshes them.
    const auto refresh = [&](const std::string& prefix, const std::string& preferred) {
      run({"-6", "addr", "change", "2001:db8:" + prefix + "::5/64", "dev", "lo", "valid_lft",
           "7200", "preferred_lft", preferred});
    };
    ChosenInterfaceAddress chosen;
    const auto lookUp = [&] {
      const Result<std::string> found = InterfaceIpv6Address("lo", &chosen);
      report += (found.error.ok() ? found.value : "error: " + found.error.Message()) + "\n";
    };
    run({"link", "set", "lo", "up"});
    run({"-6", "addr", "add", "2001:db8:1::5/64", "dev", "lo", "nodad", "valid_lft", "7200",
         "preferred_lft", "1800"});
    run({"-6", "addr", "add", "2001:db8:2::5/64", "dev", "lo", "nodad", "valid_lft", "7200",
         "preferred_lft", "1200"});
    lookUp();
    refresh("2", "3600");
    lookUp();
    report += std::string(InterfaceIpv6Address("lo").value) + "\n";  // nothing remembered
    refresh("1", "0");
    lookUp();
    refresh("1", "5400");
    lookUp();
    return report;
  };
  const NamespaceRun run = testing::RunInNewNetworkNamespace(body, 20s);
  if (run.outcome == NamespaceRun::Outcome::kUnavailable) GTEST_SKIP() << run.text;
  ASSERT_EQ(run.outcome, NamespaceRun::Outcome::kFinished) << run.text;
  // The first choice by lifetime; kept while the other leads, which a fresh lookup would take;
  // the other once it is deprecated, and kept when the first is preferred again.
  EXPECT_THAT(testing::ReportLines(run.text),
              ::testing::ElementsAre("2001:db8:1::5", "2001:db8:1::5", "2001:db8:2::5",
                                     "2001:db8:2::5", "2001:db8:2::5"));
}

}  // namespace
}  // namespace vantrel
