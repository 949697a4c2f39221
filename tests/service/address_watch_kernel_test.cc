// The watch against the real kernel, in a network namespace of the test's own: the loopback
// interface's public IPv4 address changed with `ip`, once and then thousands of times a second.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "provider/host/address_notifications.h"
#include "provider/host/interface_address.h"
#include "service/address_watch.h"
#include "tests/provider/host/network_namespace.h"

namespace vantrel {
namespace {

using testing::NamespaceRun;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Whether this is a build without a sanitizer runtime, whose memory figures are the program's
// own. Sanitizer runtimes add theirs, differently from release to release: under Debian 13's
// AddressSanitizer the flood below grows the peak by 8 MB with the watch's part unchanged (0.2 MB
// in a plain build there, 0.9 MB under Debian 12's AddressSanitizer).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPlainBuild = false;
#else
constexpr bool kPlainBuild = true;
#endif

// The peak resident memory of this process so far, in kB (VmHWM), or -1.
long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Runs in the namespace's child and reports "key value" lines.
std::string watchTheLoopbackInterface(const std::string& ip) {
  std::ostringstream report;
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), ip);
    const std::string failure = testing::RunCommand(args);
    if (!failure.empty()) report << "failed " << failure << "\n";
  };
  run({"link", "set", "lo", "up"});
  run({"-4", "addr", "add", "198.51.100.1/32", "dev", "lo"});

  Result<std::unique_ptr<AddressNotifications>> opened =
      AddressNotifications::Open({AddressFamily::kIpv4});
  if (!opened.error.ok()) return "cannot-open " + opened.error.Message() + "\n";
  AddressNotifications& notifications = *opened.value;

  struct Start {
    Clock::time_point at;
    std::string address;
  };
  std::mutex mutex;
  std::vector<Start> starts;
  std::atomic<bool> stop = false;
  std::atomic<int> lookups = 0;
  ChosenInterfaceAddress chosen;
  SteadyMonotonicClock clock;
  AddressWatch watch({.wait = [&](std::chrono::milliseconds limit) -> Result<bool> {
                        if (stop) return {false, Error::Fail("stopped")};
                        return notifications.Wait(std::min(limit, std::chrono::milliseconds(100)));
                      },
                      .lookups = {[&] {
                        Result<std::string> found = InterfaceIpv4Address("lo", &chosen);
                        ++lookups;
                        return found;
                      }},
                      .start_run =
                          [&] {
                            const Result<std::string> now = InterfaceIpv4Address("lo");
                            std::lock_guard lock(mutex);
                            starts.push_back({Clock::now(), now.value});
                          }},
                     clock);
  std::thread watching([&] { (void)watch.Watch(); });
  const auto startsSoFar = [&] {
    std::lock_guard lock(mutex);
    return starts;
  };
  const auto waitForStarts = [&](std::size_t count, Clock::duration limit) {
    for (const auto end = Clock::now() + limit; Clock::now() < end;) {
      if (startsSoFar().size() >= count) return;
      std::this_thread::sleep_for(5ms);
    }
  };
  // The change must come after the watch has read the first address, or it is the first.
  for (const auto end = Clock::now() + 10s; lookups == 0 && Clock::now() < end;) {
    std::this_thread::sleep_for(5ms);
  }
  report << "starts-before-change " << startsSoFar().size() << "\n";

  // One change, as a PPPoE reconnect makes it: the new address comes, the old one goes.
  run({"-4", "addr", "add", "198.51.100.2/32", "dev", "lo"});
  run({"-4", "addr", "del", "198.51.100.1/32", "dev", "lo"});
  const Clock::time_point changed = Clock::now();
  waitForStarts(1, 5s);
  std::vector<Start> seen = startsSoFar();
  if (!seen.empty()) {
    report << "first-start " << seen[0].address << " within-5s "
           << (seen[0].at - changed < 5s ? "yes" : "no") << "\n";
  }

  // The flood: 20,000 changes through one `ip` process, ending on 203.0.113.77.
  std::this_thread::sleep_for(1100ms);
  const long memory_before = peakResidentKb();
  const std::string batch = "/tmp/vantrel-watch-flood-" + std::to_string(::getpid());
  {
    std::ofstream commands(batch);
    std::string previous = "198.51.100.2";
    for (int i = 0; i < 20000; ++i) {
      const std::string next = "198.51.100." + std::to_string(10 + i % 200);
      commands << "address add " << next << "/32 dev lo\naddress del " << previous
               << "/32 dev lo\n";
      previous = next;
    }
    commands << "address add 203.0.113.77/32 dev lo\naddress del " << previous << "/32 dev lo\n";
  }
  const Clock::time_point flood_began = Clock::now();
  run({"-batch", batch});
  const Clock::time_point flood_ended = Clock::now();
  std::remove(batch.c_str());
  // The last change's run comes a second at most after the flood; a loaded machine may be slower.
  std::this_thread::sleep_for(4s);
  stop = true;
  watching.join();

  seen = startsSoFar();
  std::size_t during = 0;
  Clock::duration shortest_gap = 1h;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    if (seen[i].at >= flood_began) ++during;
    shortest_gap = std::min(shortest_gap, seen[i].at - seen[i - 1].at);
  }
  const auto flood_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(flood_ended - flood_began).count();
  report << "flood-ms " << flood_ms << "\n"
         << "starts-during-and-after-flood " << during << "\n"
         << "shortest-gap-ms "
         << std::chrono::duration_cast<std::chrono::milliseconds>(shortest_gap).count() << "\n"
         << "last-start " << (seen.empty() ? "none" : seen.back().address) << "\n"
         << "peak-memory-growth-kb " << peakResidentKb() - memory_before << "\n";
  return report.str();
}

// The value of `key` in the child's report, or nullopt.
std::optional<std::string> reported(const std::string& report, const std::string& key) {
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  }
  return std::nullopt;
}

long long reportedNumber(const std::string& report, const std::string& key) {
  const std::optional<std::string> value = reported(report, key);
  return value ? std::stoll(*value) : -1;
}

// Named Concurrent* for the ThreadSanitizer run: the watch has a thread of its own.
TEST(ConcurrentAddressWatchKernelTest, AChangeStartsARunAndAFloodAtMostOneASecond) {
  const std::optional<std::string> ip = testing::FindProgram("ip");
  if (!ip) GTEST_SKIP() << "no ip program (iproute2) to change addresses with";

  const NamespaceRun run =
      testing::RunInNewNetworkNamespace([&ip] { return watchTheLoopbackInterface(*ip); }, 90s);
  if (run.outcome == NamespaceRun::Outcome::kUnavailable) GTEST_SKIP() << run.text;
  ASSERT_EQ(run.outcome, NamespaceRun::Outcome::kFinished) << run.text;
  const std::string& report = run.text;
  std::printf("%s", report.c_str());  // the flood's figures, for the log
  EXPECT_EQ(reported(report, "failed"), std::nullopt) << report;

  EXPECT_EQ(reported(report, "starts-before-change"), "0") << report;
  EXPECT_EQ(reported(report, "first-start"), "198.51.100.2 within-5s yes") << report;

  // Runs are at least a second apart, and there are no more than the seconds that the flood
  // and the wait after it lasted, and the last one is on the flood's last address.
  EXPECT_GE(reportedNumber(report, "shortest-gap-ms"), 990) << report;
  const long long flood_ms = reportedNumber(report, "flood-ms");
  ASSERT_GE(flood_ms, 0) << report;
  EXPECT_LE(reportedNumber(report, "starts-during-and-after-flood"), flood_ms / 1000 + 3) << report;
  EXPECT_EQ(reported(report, "last-start"), "203.0.113.77") << report;
  // Announcements are read into one fixed buffer, not queued: keeping even 100 bytes for each
  // of the flood's 40,000 would grow the peak by 4 MB.
  if (kPlainBuild) {
    EXPECT_LT(reportedNumber(report, "peak-memory-growth-kb"), 4096) << report;
  }
}

}  // namespace
}  // namespace vantrel
