// address_change: the time from a change of an interface's address to the record changed at a
// loopback stand-in of DNSPod's record API, as the program does it when the A record's address
// comes from an interface (ipv4_interface): once with the kernel's address announcements
// watched, beside the 30-second schedule, and once with the schedule alone.
//
// Each leg runs in a network namespace of its own (as root, or where unprivileged user
// namespaces are allowed), whose loopback interface holds the "public" address. A change is
// made as a PPPoE reconnect makes it: the new address comes, then the old one goes; the time
// runs from the moment `ip` has removed the old one until the stand-in holds the new value. The
// runs are the program's own: its Updater, task starter, schedule and address watch, its HTTP
// client (over TLS, trusting the tests' CA) and DNSPod client.
//
//   address_change [--changes N] [--schedule-changes N]
//
// --changes (default 10) changes with the watch, two seconds apart; --schedule-changes (default
// 10, 0 skips the leg) with the schedule alone, a period and a tenth apart, so that they fall at
// every point of the schedule's period. Prints each leg's median and worst time. Exits 0 when
// every change reached the record, 1 otherwise, 2 on a bad command line, 77 when no network
// namespace can be made here.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "provider/http/http_exchange.h"
#include "service/address_watch.h"
#include "service/logger.h"
#include "service/run_progress.h"
#include "service/schedule.h"
#include "service/task.h"
#include "service/updater.h"
#include "tests/provider/host/network_namespace.h"
#include "tests/testing/fake_dnspod_api.h"
#include "tests/testing/test_certificates.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kLogin[] = "13490,6b5976c68aba5b14a0558b77c17c3932";
// A change that has not reached the record by then counts as lost.
constexpr auto kChangeLimit = kRunPeriod + 15s;

std::string address(int change) { return "198.51.100." + std::to_string(10 + change); }

HttpSettings settings() {
  HttpSettings settings;
  settings.ca_file = testing::TestCaFile();
  return settings;
}

// The program's pieces for one leg. Never destroyed: detached runs and the watch's thread may
// still use them when the leg's process exits.
struct Leg {
  testing::FakeDnspodApi api{kLogin};
  Config config;
  HttpClient client{settings()};
  SteadyMonotonicClock clock;
  RunProgress progress{clock, kRunPeriod};
  Logger logger{[](std::string_view) {}, SystemTime};
  SharedRunState state;
  std::optional<Updater> updater;
  std::atomic<bool> stop = false;

  void startRun() {
    (void)StartDetached([this] { (void)updater->Run(); });
  }
  bool recordHolds(const std::string& ip) const {
    return api.Stored("example.com", "www").value == ip;
  }
};

// Runs in the leg's namespace: "ms" lines, one per change (or "lost"), or "failed" lines.
std::string runLeg(const std::string& ip_program, bool watch, int changes) {
  std::ostringstream report;
  const auto ip = [&](std::vector<std::string> args) {
    args.insert(args.begin(), ip_program);
    const std::string failure = testing::RunCommand(args);
    if (!failure.empty()) report << "failed " << failure << "\n";
  };
  ip({"link", "set", "lo", "up"});
  ip({"-4", "addr", "add", address(0) + "/32", "dev", "lo"});

  Leg& leg = *new Leg;
  leg.api.AddRecord("example.com", {.id = "11", .name = "www", .value = "192.0.2.1"});
  leg.config.LoginToken = kLogin;
  leg.config.DomainList = {{"example.com", "www"}};
  leg.config.Ipv4Interface = "lo";
  leg.config.Recheck = std::nullopt;
  Endpoints endpoints;
  endpoints.record_api_base = leg.api.Base();
  leg.updater.emplace(leg.config, leg.client, leg.logger, endpoints, leg.state, &leg.progress,
                      /*dry_run=*/false, &leg.clock);
  if (watch) {
    StartAddressWatch(
        leg.config, [&leg] { leg.startRun(); }, leg.clock,
        [&report](const std::string& line) { report << "failed " << line << "\n"; });
  }
  std::thread schedule([&leg] {
    Ticker ticker(kRunPeriod, leg.clock);
    RunSchedule([&leg] { leg.startRun(); },
                [&] {
                  while (!leg.stop) {
                    if (ticker.WaitNextTickUntil(leg.clock.Now() + 100ms)) return true;
                  }
                  return false;
                });
  });
  const auto waitForRecord = [&leg](const std::string& value, Clock::duration limit) {
    for (const auto end = Clock::now() + limit; Clock::now() < end;) {
      if (leg.recordHolds(value)) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  if (!waitForRecord(address(0), 20s)) report << "failed the first run did not set the record\n";

  // Changes at a fixed spacing from the first, whatever each took.
  const auto spacing = watch ? Clock::duration(2s) : kRunPeriod + kRunPeriod / 10;
  const Clock::time_point first = Clock::now() + 1s;
  for (int change = 1; change <= changes; ++change) {
    std::this_thread::sleep_until(first + (change - 1) * spacing);
    ip({"-4", "addr", "add", address(change) + "/32", "dev", "lo"});
    ip({"-4", "addr", "del", address(change - 1) + "/32", "dev", "lo"});
    const Clock::time_point changed = Clock::now();
    if (waitForRecord(address(change), kChangeLimit)) {
      report << "ms " << std::chrono::duration<double, std::milli>(Clock::now() - changed).count()
             << "\n";
    } else {
      report << "lost\n";
    }
  }
  leg.stop = true;
  schedule.join();
  return report.str();
}

struct Figures {
  std::vector<double> ms;
  int lost = 0;
  std::vector<std::string> failures;
};

Figures parse(const std::string& report) {
  Figures figures;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ms ", 0) == 0) {
      figures.ms.push_back(std::stod(line.substr(3)));
    } else if (line == "lost") {
      ++figures.lost;
    } else if (!line.empty()) {
      figures.failures.push_back(line);
    }
  }
  return figures;
}

std::string seconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, ms < 1000 ? "%.0f ms" : "%.1f s", ms < 1000 ? ms : ms / 1000);
  return text;
}

// Prints one leg's line; false when a change was lost or the leg failed.
bool printLeg(const std::string& name, Figures figures) {
  std::sort(figures.ms.begin(), figures.ms.end());
  std::cout << "  " << name << ": " << figures.ms.size() << " changes";
  if (!figures.ms.empty()) {
    const std::size_t n = figures.ms.size();
    const double median =
        n % 2 ? figures.ms[n / 2] : (figures.ms[n / 2 - 1] + figures.ms[n / 2]) / 2;
    std::cout << ", median " << seconds(median) << ", worst " << seconds(figures.ms.back());
  }
  if (figures.lost > 0) std::cout << ", " << figures.lost << " never reached the record";
  std::cout << "\n";
  for (const std::string& failure : figures.failures) std::cout << "    " << failure << "\n";
  return figures.lost == 0 && figures.failures.empty();
}

int parseCount(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 1000) return -1;
  return static_cast<int>(value);
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  using namespace vantrel;
  int changes = 10;
  int schedule_changes = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    int* target = option == "--changes"            ? &changes
                  : option == "--schedule-changes" ? &schedule_changes
                                                   : nullptr;
    if (target == nullptr || i + 1 == argc || (*target = parseCount(argv[++i])) < 0) {
      std::cerr << "usage: address_change [--changes N] [--schedule-changes N]\n";
      return 2;
    }
  }
  const std::optional<std::string> ip = testing::FindProgram("ip");
  if (!ip) {
    std::cerr << "address_change: no ip program (iproute2)\n";
    return 77;
  }
  InitHttp();
  std::cout << "address change to record changed (schedule period "
            << std::chrono::duration<double>(kRunPeriod).count() << " s):\n";
  bool held = true;
  const auto leg = [&](const std::string& name, bool watch, int count) {
    if (count == 0) return;
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        60s + count * (kRunPeriod + kChangeLimit));
    const testing::NamespaceRun run =
        testing::RunInNewNetworkNamespace([&] { return runLeg(*ip, watch, count); }, limit);
    if (run.outcome == testing::NamespaceRun::Outcome::kUnavailable) {
      std::cerr << "address_change: " << run.text << "\n";
      std::exit(77);
    }
    if (run.outcome != testing::NamespaceRun::Outcome::kFinished) {
      std::cout << "  " << name << ": " << run.text << "\n";
      held = false;
      return;
    }
    held = printLeg(name, parse(run.text)) && held;
  };
  leg("with the kernel's announcements", true, changes);
  leg("with the schedule alone        ", false, schedule_changes);
  return held ? 0 : 1;
}
