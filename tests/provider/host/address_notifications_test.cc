// The kernel's address announcements, read in a network namespace of the test's own whose
// loopback interface is given addresses with `ip`.
#include "provider/host/address_notifications.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/provider/host/network_namespace.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using testing::NamespaceRun;
using namespace std::chrono_literals;

// What one Wait said: "announced", "quiet" or "error: ...".
std::string said(const Result<bool>& waited) {
  if (!waited.error.ok()) return "error: " + waited.error.Message();
  return waited.value ? "announced" : "quiet";
}

TEST(AddressNotificationsTest, AnnouncesTheSubscribedFamilysAddressesComingAndGoing) {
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
    Result<std::unique_ptr<AddressNotifications>> opened =
        AddressNotifications::Open({AddressFamily::kIpv4});
    if (!opened.error.ok()) return "cannot open: " + opened.error.Message() + "\n";
    AddressNotifications& notifications = *opened.value;
    report += said(notifications.Wait(0ms)) + "\n";
    run({"-4", "addr", "add", "198.51.100.7/32", "dev", "lo"});
    report += said(notifications.Wait(5000ms)) + "\n";
    // An IPv6 address: not subscribed to.
    run({"-6", "addr", "add", "2001:db8::7/128", "dev", "lo", "nodad"});
    report += said(notifications.Wait(300ms)) + "\n";
    run({"-4", "addr", "del", "198.51.100.7/32", "dev", "lo"});
    report += said(notifications.Wait(5000ms)) + "\n";
    report += said(notifications.Wait(300ms)) + "\n";

    // A flood, more than the socket holds: every Wait reads a bounded part of it and says
    // "announced" until it is all read, with no error for what the kernel had to drop.
    const std::string batch = "/tmp/vantrel-flood-" + std::to_string(::getpid());
    {
      std::ofstream commands(batch);
      for (int i = 0; i < 20000; ++i) {
        commands << "address add 203.0.113." << (1 + i % 200) << "/32 dev lo\n";
        commands << "address del 203.0.113." << (1 + i % 200) << "/32 dev lo\n";
      }
    }
    run({"-batch", batch});
    std::remove(batch.c_str());
    int waits = 0;
    std::string last;
    for (; waits < 10000; ++waits) {
      last = said(notifications.Wait(300ms));
      if (last != "announced") break;
    }
    report += "after the flood: " + last + (waits > 0 ? " (announced before)" : "") + "\n";
    return report;
  };
  const NamespaceRun run = testing::RunInNewNetworkNamespace(body, 60s);
  if (run.outcome == NamespaceRun::Outcome::kUnavailable) GTEST_SKIP() << run.text;
  ASSERT_EQ(run.outcome, NamespaceRun::Outcome::kFinished) << run.text;
  EXPECT_THAT(testing::ReportLines(run.text),
              ElementsAre("quiet", "announced", "quiet", "announced", "quiet",
                          "after the flood: quiet (announced before)"));
}

}  // namespace
}  // namespace vantrel
