// The check of the records while the address stays the same: runs every 30 s on a manual clock,
// a record changed behind the daemon's back, and what the runs send and log meanwhile.
#include "service/record_recheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "provider/address/ip_address.h"
#include "service/update_run.h"
#include "tests/service/fake_record_api.h"
#include "tests/service/log_lines.h"
#include "tests/service/record_phase_probe.h"
#include "tests/testing/manual_clock.h"
#include "tests/testing/temp_dir.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using testing::Failed;
using testing::FakeRecordApi;
using ::testing::IsEmpty;
using testing::Refreshed;
using testing::Unchanged;
using Record = FakeRecordApi::Record;
using namespace std::chrono_literals;

constexpr char kLogin[] = "13490,6b5976c68aba5b14a0558b77c17c3932";
constexpr char kIp[] = "203.0.113.7";
constexpr auto kPeriod = 30s;

class RecordRecheckTest : public ::testing::Test {
 protected:
  RecordRecheckTest() {
    api_.AddRecord("example.com", Record{.id = "11", .name = "www", .value = kIp, .type = "A"});
    api_.AddRecord("example.net", Record{.id = "21", .name = "www", .value = kIp, .type = "A"});
    config_.DomainList = {{"example.com", "www"}, {"example.net", "www"}};
  }

  // Makes the check that the runs use, every `interval`, asked for through `request_file`.
  void Checking(std::optional<std::chrono::seconds> interval, std::string request_file = {}) {
    recheck_.emplace(clock_, interval, std::move(request_file));
    context_.recheck = &*recheck_;
  }

  // One run; its log lines, without their date-and-time prefix.
  std::vector<std::string> Run() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.clear();
    }
    UpdateDnspodDdnsRecord(context_, dnspod_, config_);
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

  // Moves the clock on by one period and runs, as the schedule does.
  std::vector<std::string> NextRun() {
    clock_.Advance(kPeriod);
    return Run();
  }

  // How many "Record.List" calls the runs made since the last call.
  std::size_t TakeLists() {
    std::size_t lists = 0;
    for (const FakeRecordApi::Request& request : api_.TakeRequests()) {
      if (request.endpoint == "Record.List") ++lists;
    }
    return lists;
  }

  testing::ManualClock clock_;
  FakeRecordApi api_;
  DNSPod dnspod_{kLogin, api_, FakeRecordApi::kBase};
  Config config_{.LoginToken = kLogin, .DomainList = {}};
  LastPublicNetworkIp memory_;
  RunOrder order_;
  RecordApiPause pause_;
  std::optional<RecordRecheck> recheck_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  Logger logger_{[this](std::string_view line) {
                   std::lock_guard<std::mutex> lock(mutex_);
                   lines_.emplace_back(line.substr(20));
                 },
                 [] { return std::chrono::system_clock::from_time_t(1700000000); }};
  UpdateRunContext context_{
      .lookup_public_ip = []() -> Result<std::string> {
        return {kIp, Error()};
      },
      .last_public_network_ip = &memory_,
      .run_order = &order_,
      .logger = &logger_,
      .record_api_pause = &pause_,
  };
};

// A record edited in the console ten minutes after the daemon set it is put back by the hourly
// check, with a line for that record alone; the runs before it send nothing and log "unchanged",
// and the next check, finding everything in place, logs "unchanged" too.
TEST_F(RecordRecheckTest, ARecordEditedBehindTheDaemonsBackIsPutBackWithinTheInterval) {
  Checking(1h);
  EXPECT_THAT(Run(), ElementsAre(Refreshed(kIp, "www", "example.com"),
                                 Refreshed(kIp, "www", "example.net")));
  EXPECT_EQ(TakeLists(), 2u);

  const auto set_at = clock_.Now();
  const auto edited_at = set_at + 10min;
  std::optional<std::chrono::steady_clock::duration> put_back_after;
  while (clock_.Now() - set_at < 2h) {
    if (clock_.Now() + kPeriod == edited_at) api_.SetValue("example.net", "www", "192.0.2.99");
    const std::vector<std::string> lines = NextRun();
    const std::size_t lists = TakeLists();
    const auto since_set = clock_.Now() - set_at;
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::seconds>(since_set).count());
    if (since_set == 1h) {
      // One list per record, one change: the edited one.
      EXPECT_THAT(lines, ElementsAre(Refreshed(kIp, "www", "example.net")));
      EXPECT_EQ(lists, 2u);
      if (api_.Value("example.net", "www") == kIp) put_back_after = clock_.Now() - edited_at;
    } else if (since_set == 2h) {
      EXPECT_THAT(lines, ElementsAre(Unchanged(kIp)));
      EXPECT_EQ(lists, 2u);
    } else {
      EXPECT_THAT(lines, ElementsAre(Unchanged(kIp)));
      EXPECT_EQ(lists, 0u);
    }
  }
  ASSERT_TRUE(put_back_after.has_value());
  EXPECT_LE(*put_back_after, 1h);
  EXPECT_EQ(api_.Value("example.com", "www"), kIp);
}

// How many checks two hours of runs make: one per interval, none when it is off.
TEST_F(RecordRecheckTest, ChecksOncePerInterval) {
  const struct {
    std::optional<std::chrono::seconds> interval;
    std::size_t lists;
  } cases[] = {{1h, 2 * 2}, {30min, 4 * 2}, {1min, 120 * 2}, {std::nullopt, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval ? c.interval->count() : -1);
    Checking(c.interval);
    memory_.Set("");
    Run();
    TakeLists();
    for (int run = 0; run < 2 * 120; ++run) NextRun();
    EXPECT_EQ(TakeLists(), c.lists);
  }
}

// A record that fails in a check, while the other is in place, is tried again by the next run,
// not an interval later.
TEST_F(RecordRecheckTest, ARecordThatFailsInACheckIsTriedAgainByTheNextRun) {
  Checking(1h);
  Run();
  api_.SetValue("example.net", "www", "192.0.2.99");
  api_.RejectUpdates("example.net", "www", true);
  clock_.Advance(1h - kPeriod);
  EXPECT_THAT(NextRun(), ElementsAre(Failed(kIp, "www", "example.net")));
  EXPECT_EQ(memory_.Get(), "");
  api_.RejectUpdates("example.net", "www", false);
  api_.TakeRequests();
  EXPECT_THAT(NextRun(), ElementsAre(Refreshed(kIp, "www", "example.com"),
                                     Refreshed(kIp, "www", "example.net")));
  EXPECT_EQ(api_.Value("example.net", "www"), kIp);
  EXPECT_EQ(TakeLists(), 2u);
  EXPECT_THAT(NextRun(), ElementsAre(Unchanged(kIp)));
  EXPECT_EQ(TakeLists(), 0u);
}

// The request file makes the next run check at once, whatever the interval (even "off"), and
// only that run: it takes the file away.
TEST_F(RecordRecheckTest, TheRequestFileAsksForACheckAtOnce) {
  for (const std::optional<std::chrono::seconds> interval :
       {std::optional<std::chrono::seconds>(1h), std::optional<std::chrono::seconds>()}) {
    const testing::TempDir dir;
    const std::filesystem::path request = dir.path() / "check";
    Checking(interval, request.string());
    memory_.Set("");
    Run();
    api_.SetValue("example.com", "www", "192.0.2.99");
    EXPECT_THAT(NextRun(), ElementsAre(Unchanged(kIp)));
    api_.TakeRequests();

    dir.WriteFile("check", "");
    EXPECT_THAT(NextRun(), ElementsAre(Refreshed(kIp, "www", "example.com")));
    EXPECT_FALSE(std::filesystem::exists(request));
    EXPECT_EQ(TakeLists(), 2u);
    EXPECT_THAT(NextRun(), ElementsAre(Unchanged(kIp)));
    EXPECT_EQ(TakeLists(), 0u);
  }
}

// A run that waited for the record phase while a check ran finds the records just checked: it
// logs "unchanged" and lists nothing, so overlapping runs make one check between them.
using ConcurrentRecordRecheckTest = RecordRecheckTest;

TEST_F(ConcurrentRecordRecheckTest, ARunWaitingBehindACheckDoesNotCheckAgain) {
  Checking(1h);
  Run();
  api_.TakeRequests();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }
  clock_.Advance(1h);
  testing::RecordPhaseProbe probe(order_);
  api_.HoldNextList();
  auto check = std::async(std::launch::async,
                          [this] { return UpdateDnspodDdnsRecord(context_, dnspod_, config_); });
  ASSERT_TRUE(api_.WaitForHeldList());
  auto waiting = std::async(std::launch::async,
                            [this] { return UpdateDnspodDdnsRecord(context_, dnspod_, config_); });
  const bool waited = probe.WaitForWaitingRun();
  api_.ReleaseList();
  ASSERT_TRUE(waited);
  EXPECT_EQ(check.get().kind, RunOutcome::Kind::kUnchanged);
  EXPECT_EQ(waiting.get().kind, RunOutcome::Kind::kUnchanged);
  EXPECT_EQ(TakeLists(), 2u);
  std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_THAT(lines_, ElementsAre(Unchanged(kIp), Unchanged(kIp)));
}

// AAAA records of other hosts (ipv6_host) are checked against their own addresses, on the line
// their section chooses: one in place is left be although it differs from the looked-up address,
// and one edited is put back to its host's address, not to this host's; the record of that name
// on another line is never touched.
TEST_F(RecordRecheckTest, AHostRecordIsCheckedAgainstItsOwnAddressOnItsLine) {
  static constexpr char kIpv6[] = "2001:db8::7";
  static constexpr char kNas[] = "2001:db8::211:32ff:fe12:3456";
  static constexpr char kOtherLine[] = "2001:db8::99";
  api_.AddRecord("example.com", Record{.id = "31", .name = "home", .value = kIpv6, .type = "AAAA"});
  api_.AddRecord("example.com",
                 Record{.id = "32", .name = "nas", .value = kOtherLine, .type = "AAAA"});
  api_.AddRecord("example.com", Record{.id = "33",
                                       .name = "nas",
                                       .value = kNas,
                                       .type = "AAAA",
                                       .line = "电信",
                                       .line_id = "10=0"});
  DomainConfig nas{"example.com", "nas", RecordType::kAAAA};
  nas.Ipv6Host = ParseIpAddress("::211:32ff:fe12:3456");
  nas.Line = "电信";
  config_.DomainList = {{"example.com", "home", RecordType::kAAAA}, nas};
  LastPublicNetworkIp memory_ipv6;
  context_.lookup_public_ipv6 = []() -> Result<std::string> { return {kIpv6, Error()}; };
  context_.last_public_network_ipv6 = &memory_ipv6;
  Checking(1h);
  EXPECT_THAT(Run(), ElementsAre(Refreshed(kIpv6, "home", "example.com"),
                                 Refreshed(kNas, "nas", "example.com")));
  TakeLists();

  clock_.Advance(1h - kPeriod);
  EXPECT_THAT(NextRun(), ElementsAre(Unchanged(kIpv6)));
  EXPECT_EQ(TakeLists(), 2u);
  EXPECT_EQ(api_.ValueOf("example.com", "33"), kNas);
  EXPECT_EQ(api_.ValueOf("example.com", "32"), kOtherLine);

  api_.SetValue("example.com", "nas", kIpv6);
  clock_.Advance(1h - kPeriod);
  EXPECT_THAT(NextRun(), ElementsAre(Refreshed(kNas, "nas", "example.com")));
  EXPECT_EQ(TakeLists(), 2u);
  EXPECT_EQ(api_.ValueOf("example.com", "33"), kNas);
  EXPECT_EQ(api_.ValueOf("example.com", "32"), kIpv6);
  EXPECT_EQ(api_.Value("example.com", "home", "AAAA"), kIpv6);
  EXPECT_EQ(memory_ipv6.Get(), kIpv6);
}

// Without a check, as for `vantrelctl update` and every run before this setting, a run with the
// remembered address sends nothing.
TEST_F(RecordRecheckTest, WithoutACheckTheRememberedAddressSendsNothing) {
  Run();
  api_.TakeRequests();
  clock_.Advance(24h);
  EXPECT_THAT(Run(), ElementsAre(Unchanged(kIp)));
  EXPECT_THAT(api_.Requests(), IsEmpty());
}

}  // namespace
}  // namespace vantrel
