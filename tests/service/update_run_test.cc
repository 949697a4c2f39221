#include "service/update_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "provider/http/exchange_failure.h"
#include "service/schedule.h"
#include "service/task.h"
#include "tests/service/fake_record_api.h"
#include "tests/service/list_gate.h"
#include "tests/service/log_lines.h"
#include "tests/service/record_phase_probe.h"
#include "tests/testing/manual_clock.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeRecordApi;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Record = FakeRecordApi::Record;
using testing::Failed;
using testing::Refreshed;
using testing::Unchanged;

std::vector<std::string> Endpoints(const std::vector<FakeRecordApi::Request>& requests) {
  std::vector<std::string> endpoints;
  for (const auto& request : requests) {
    endpoints.push_back(request.endpoint + " " + request.form.at("domain").front());
  }
  return endpoints;
}

TEST(LogMessageTest, ExactBytes) {
  EXPECT_EQ(FormatMessage(kUnchangedMessage, {"203.0.113.7"}), Unchanged("203.0.113.7"));
  EXPECT_EQ(FormatMessage(kRefreshedMessage, {"2001:db8::1", "@", "example.com"}),
            Refreshed("2001:db8::1", "@", "example.com"));
  EXPECT_EQ(FormatMessage(kFailedMessage, {"203.0.113.7", "www", "example.net"}),
            Failed("203.0.113.7", "www", "example.net"));
}

// The log follows a change of the system's time zone (here through TZ, which glibc reads at the
// same moments as /etc/localtime) from the next run on, without a restart.
TEST(UpdateRunTimeZoneTest, EachRunReadsTheZoneAgain) {
  const char* saved = std::getenv("TZ");
  const std::string saved_tz = saved != nullptr ? saved : "";
  std::vector<std::string> prefixes;
  Logger logger([&](std::string_view line) { prefixes.emplace_back(line.substr(0, 20)); },
                [] { return std::chrono::system_clock::from_time_t(1700000000); });
  LastPublicNetworkIp memory;
  memory.Set("203.0.113.7");
  RunOrder order;
  RecordApiPause pause;
  const UpdateRunContext context{
      .lookup_public_ip = []() -> Result<std::string> {
        return {"203.0.113.7", Error()};
      },
      .last_public_network_ip = &memory,
      .run_order = &order,
      .logger = &logger,
      .record_api_pause = &pause,
  };
  FakeRecordApi api;
  DNSPod dnspod("13490,6b5976c68aba5b14a0558b77c17c3932", api, FakeRecordApi::kBase);
  const Config config{.LoginToken = "13490,6b5976c68aba5b14a0558b77c17c3932",
                      .DomainList = {{"example.com", "www"}}};
  setenv("TZ", "UTC0", 1);
  tzset();
  UpdateDnspodDdnsRecord(context, dnspod, config);
  setenv("TZ", "CST-8", 1);  // what a change of /etc/localtime does, unseen until tzset()
  UpdateDnspodDdnsRecord(context, dnspod, config);
  if (saved != nullptr) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_THAT(prefixes, ElementsAre("2023/11/14 22:13:20 ", "2023/11/15 06:13:20 "));
}

class UpdateRunTest : public ::testing::Test {
 protected:
  static constexpr std::time_t kNow = 1700000000;

  UpdateRunTest() {
    std::tm local{};
    localtime_r(&kNow, &local);
    expected_prefix_ = Logger::Prefix(local);
  }

  // One run; returns its log lines without their date-and-time prefix, which is checked here.
  std::vector<std::string> Run() { return Run(context_); }
  std::vector<std::string> Run(const UpdateRunContext& context) {
    {
      std::lock_guard<std::mutex> lock(lines_mutex_);
      lines_.clear();
    }
    UpdateDnspodDdnsRecord(context, dnspod_, config_);
    std::lock_guard<std::mutex> lock(lines_mutex_);
    return lines_;
  }

  // Records "www" in example.com and example.net holding `value`.
  void TwoRecords(const std::string& value) {
    api_.AddRecord("example.com", Record{.id = "11", .name = "www", .value = value, .type = "A"});
    api_.AddRecord("example.net", Record{.id = "21", .name = "www", .value = value, .type = "A"});
    config_.DomainList = {{"example.com", "www"}, {"example.net", "www"}};
  }

  FakeRecordApi api_;
  DNSPod dnspod_{"13490,6b5976c68aba5b14a0558b77c17c3932", api_, FakeRecordApi::kBase};
  Config config_{.LoginToken = "13490,6b5976c68aba5b14a0558b77c17c3932", .DomainList = {}};
  LastPublicNetworkIp last_public_network_ip_;
  RunOrder run_order_;
  RecordApiPause pause_;
  std::string public_ip_ = "203.0.113.7";
  bool echo_fails_ = false;
  std::mutex lines_mutex_;
  std::vector<std::string> lines_;
  std::string expected_prefix_;
  Logger logger_{[this](std::string_view line) {
                   EXPECT_EQ(line.substr(0, 20), expected_prefix_);
                   std::lock_guard<std::mutex> lock(lines_mutex_);
                   lines_.emplace_back(line.substr(20));
                 },
                 [] { return std::chrono::system_clock::from_time_t(kNow); }};
  UpdateRunContext context_{
      .lookup_public_ip = [this]() -> Result<std::string> {
        if (echo_fails_) return {"", Error::Fail("echo unreachable")};
        return {public_ip_, Error()};
      },
      .last_public_network_ip = &last_public_network_ip_,
      .run_order = &run_order_,
      .logger = &logger_,
      .record_api_pause = &pause_,
  };
};

TEST_F(UpdateRunTest, EchoFailureLogsNothingAndKeepsTheMemory) {
  TwoRecords("198.51.100.1");
  echo_fails_ = true;
  for (const std::string remembered : {"", "198.51.100.1", "203.0.113.7"}) {
    SCOPED_TRACE(remembered);
    last_public_network_ip_.Set(remembered);
    EXPECT_THAT(Run(), IsEmpty());
    EXPECT_EQ(last_public_network_ip_.Get(), remembered);
  }
  EXPECT_THAT(api_.Requests(), IsEmpty());
}

TEST_F(UpdateRunTest, FirstRunUpdatesRecordsThenUnchangedRunsTouchNothing) {
  api_.AddRecord("example.com", Record{.id = "7", .name = "www", .value = "1.1.1.1", .type = "A"});
  config_.DomainList = {{"example.com", "www"}};

  EXPECT_THAT(Run(), ElementsAre(Refreshed("203.0.113.7", "www", "example.com")));
  const auto requests = api_.TakeRequests();
  ASSERT_THAT(Endpoints(requests),
              ElementsAre("Record.List example.com", "Record.Ddns example.com"));
  EXPECT_EQ(requests[1].form, (Form{{"domain", {"example.com"}},
                                    {"format", {"json"}},
                                    {"login_token", {config_.LoginToken}},
                                    {"record_id", {"7"}},
                                    {"record_line", {"默认"}},
                                    {"sub_domain", {"www"}},
                                    {"value", {"203.0.113.7"}}}));
  EXPECT_EQ(api_.Value("example.com", "www"), "203.0.113.7");
  EXPECT_EQ(last_public_network_ip_.Get(), "203.0.113.7");

  for (int run = 0; run < 2; ++run) {
    EXPECT_THAT(Run(), ElementsAre(Unchanged("203.0.113.7")));
  }
  EXPECT_THAT(api_.Requests(), IsEmpty());
}

TEST_F(UpdateRunTest, RecordAlreadyHoldingTheAddressSucceedsWithoutAnUpdate) {
  TwoRecords("203.0.113.7");
  EXPECT_THAT(Run(), ElementsAre(Refreshed("203.0.113.7", "www", "example.com"),
                                 Refreshed("203.0.113.7", "www", "example.net")));
  EXPECT_THAT(Endpoints(api_.Requests()),
              ElementsAre("Record.List example.com", "Record.List example.net"));
  EXPECT_EQ(last_public_network_ip_.Get(), "203.0.113.7");
}

// What became of each record and why, as the run reports it for vantrelctl and the status line.
TEST_F(UpdateRunTest, ReportsWhatBecameOfEachRecordAndWhy) {
  api_.AddRecord("example.com", Record{.id = "11", .name = "www", .value = "203.0.113.7"});
  api_.AddRecord("example.com", Record{.id = "12", .name = "@", .value = "198.51.100.1"});
  api_.AddRecord("example.net", Record{.id = "21", .name = "www", .value = "198.51.100.1"});
  api_.RejectUpdates("example.net", "www", true);
  api_.FailLists("example.org", true);
  config_.DomainList = {{"example.com", "www"},
                        {"example.com", "@"},
                        {"example.net", "www"},
                        {"example.org", "home"},
                        {"example.com", "home"}};
  using enum RunOutcome::RecordReport::Result;
  const struct {
    std::string name;
    RunOutcome::RecordReport::Result result;
    std::string previous;
    std::string reason;
  } expected[] = {
      {"www.example.com", kHeld, "203.0.113.7", ""},
      {"example.com", kSet, "198.51.100.1", ""},
      {"www.example.net", kFailed, "198.51.100.1", "DNSPod 8 secret detail"},
      {"home.example.org", kFailed, "", FakeRecordApi::kExchangeError},
      {"home.example.com", kFailed, "",
       "record not found: no A record named home in example.com (A records there: www, @)"},
  };

  const RunOutcome outcome = UpdateDnspodDdnsRecord(context_, dnspod_, config_);

  ASSERT_EQ(outcome.reports.size(), std::size(expected));
  for (std::size_t i = 0; i < outcome.reports.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(outcome.reports[i].name, expected[i].name);
    EXPECT_EQ(outcome.reports[i].result, expected[i].result);
    EXPECT_EQ(outcome.reports[i].previous, expected[i].previous);
    EXPECT_EQ(outcome.reports[i].reason, expected[i].reason);
  }
  EXPECT_EQ(outcome.failed, 3u);
}

// A dry run finds every record and says what it would change, but sends no change, logs no line
// and remembers nothing.
TEST_F(UpdateRunTest, DryRunChangesAndLogsNothing) {
  api_.AddRecord("example.com", Record{.id = "11", .name = "www", .value = "198.51.100.1"});
  api_.AddRecord("example.net", Record{.id = "21", .name = "www", .value = "203.0.113.7"});
  config_.DomainList = {{"example.com", "www"}, {"example.net", "www"}};
  UpdateRunContext dry = context_;
  dry.dry_run = true;

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const RunOutcome outcome = UpdateDnspodDdnsRecord(dry, dnspod_, config_);
    ASSERT_EQ(outcome.reports.size(), 2u);
    EXPECT_EQ(outcome.reports[0].result, RunOutcome::RecordReport::Result::kWouldSet);
    EXPECT_EQ(outcome.reports[0].previous, "198.51.100.1");
    EXPECT_EQ(outcome.reports[1].result, RunOutcome::RecordReport::Result::kHeld);
    EXPECT_EQ(outcome.failed, 0u);
  }
  {
    std::lock_guard<std::mutex> lock(lines_mutex_);
    EXPECT_THAT(lines_, IsEmpty());
  }
  EXPECT_THAT(Endpoints(api_.Requests()),
              ElementsAre("Record.List example.com", "Record.List example.net",
                          "Record.List example.com", "Record.List example.net"));
  EXPECT_EQ(api_.Value("example.com", "www"), "198.51.100.1");
  EXPECT_EQ(last_public_network_ip_.Get(), "");
}

// Reasons name the API and its code, or word the exchange's failure; only printable characters.
TEST(FailureReasonTest, WordsEachKindOfFailure) {
  const struct {
    Error error;
    std::string reason;
  } cases[] = {
      {Error::Fail(ErrorKind::kAccountRefused, "登录失败", "-1"), "DNSPod -1 登录失败"},
      {Error::Fail(ErrorKind::kAccountHeld, "", "-8"), "DNSPod -8"},
      {Error::Fail(ErrorKind::kRejected, "bad\n\x1b[31mvalue\u200e", "8"), "DNSPod 8 bad[31mvalue"},
      {Error::Fail(ErrorKind::kRejected, std::string(200, 'm'), "8"),
       "DNSPod 8 " + std::string(kMaxDescribedText, 'm')},
      {Error::Fail(ErrorKind::kNoAnswer, "Operation timed out after 10001 ms", "28"),
       "timed out after 10 s"},
      {Error::Fail(ErrorKind::kNoAnswer, "json: unexpected end of input at offset 0"),
       "json: unexpected end of input at offset 0"},
      {Error::Fail(ErrorKind::kNotFound, "record not found: no A record named x in y"),
       "record not found: no A record named x in y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureReason(c.error, "DNSPod"), c.reason);
  }
}

TEST_F(UpdateRunTest, PartialFailureIsRetriedUntilEveryRecordSucceeds) {
  TwoRecords("198.51.100.1");
  api_.RejectUpdates("example.net", "www", true);

  const std::vector<std::string> partly = {Refreshed("203.0.113.7", "www", "example.com"),
                                           Failed("203.0.113.7", "www", "example.net")};
  EXPECT_THAT(Run(), ElementsAreArray(partly));
  EXPECT_EQ(last_public_network_ip_.Get(), "");
  api_.TakeRequests();

  // The next run goes to both records again; the first already holds the address.
  EXPECT_THAT(Run(), ElementsAreArray(partly));
  EXPECT_THAT(
      Endpoints(api_.TakeRequests()),
      ElementsAre("Record.List example.com", "Record.List example.net", "Record.Ddns example.net"));
  EXPECT_EQ(last_public_network_ip_.Get(), "");

  api_.RejectUpdates("example.net", "www", false);
  EXPECT_THAT(Run(), ElementsAre(Refreshed("203.0.113.7", "www", "example.com"),
                                 Refreshed("203.0.113.7", "www", "example.net")));
  EXPECT_EQ(api_.Value("example.net", "www"), "203.0.113.7");
  EXPECT_EQ(last_public_network_ip_.Get(), "203.0.113.7");
  api_.TakeRequests();

  EXPECT_THAT(Run(), ElementsAre(Unchanged("203.0.113.7")));
  EXPECT_THAT(api_.Requests(), IsEmpty());
}

TEST_F(UpdateRunTest, EveryRecordFailingForgetsTheAddressAndTheNextRunRetriesAll) {
  // Three ways to fail: the exchange, the provider's refusal, a record that is not there.
  TwoRecords("198.51.100.1");
  config_.DomainList.push_back({"example.net", "mail"});
  api_.FailLists("example.com", true);
  api_.RejectUpdates("example.net", "www", true);
  last_public_network_ip_.Set("198.51.100.1");

  const std::vector<std::string> failed = {Failed("203.0.113.7", "www", "example.com"),
                                           Failed("203.0.113.7", "www", "example.net"),
                                           Failed("203.0.113.7", "mail", "example.net")};
  EXPECT_THAT(Run(), ElementsAreArray(failed));
  EXPECT_EQ(last_public_network_ip_.Get(), "");
  EXPECT_THAT(Run(), ElementsAreArray(failed));
  EXPECT_THAT(api_.Requests(), SizeIs(2 * 4));
  // Neither the errors' texts nor the login reach the log (the lines are exact above).
}

TEST_F(UpdateRunTest, RefusedAccountFailsTheRestOfTheRunWithoutMoreRequests) {
  struct Case {
    const char* list_code;  // every "Record.List" answers with it ("" : as usual)
    const char* ddns_code;  // every "Record.Ddns" answers with it ("" : as usual)
    std::size_t requests;
    std::size_t next_run_requests;
  };
  // Account-level codes from either call end the run's requests; other codes refuse only the
  // call, so every record is tried. A first growing refusal pauses for no run, so the next run
  // tries again from the first record; an hour's refusal keeps the next run from the API.
  const Case cases[] = {{"-1", "", 1, 1}, {"-8", "", 1, 0},  {"85", "", 1, 1},
                        {"", "-1", 2, 2}, {"", "-2", 2, 0},  {"", "-99", 2, 2},
                        {"8", "", 3, 3},  {"-15", "", 3, 3}, {"", "8", 3 + 3, 3 + 3}};
  TwoRecords("198.51.100.1");
  config_.DomainList.push_back({"example.net", "mail"});
  api_.AddRecord("example.net", Record{.id = "22", .name = "mail", .value = "1.1.1.1"});
  const std::vector<std::string> failed = {Failed("203.0.113.7", "www", "example.com"),
                                           Failed("203.0.113.7", "www", "example.net"),
                                           Failed("203.0.113.7", "mail", "example.net")};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list_code) + "/" + c.ddns_code);
    RecordApiPause pause;  // each case in a process of its own
    UpdateRunContext context = context_;
    context.record_api_pause = &pause;
    api_.RefuseLists(c.list_code);
    api_.RefuseUpdates(c.ddns_code);
    EXPECT_THAT(Run(context), ElementsAreArray(failed));
    const auto requests = api_.TakeRequests();
    EXPECT_THAT(requests, SizeIs(c.requests));
    EXPECT_EQ(Endpoints(requests).front(), "Record.List example.com");
    EXPECT_EQ(last_public_network_ip_.Get(), "");
    EXPECT_THAT(Run(context), ElementsAreArray(failed));
    const auto next_requests = api_.TakeRequests();
    EXPECT_THAT(next_requests, SizeIs(c.next_run_requests));
    if (!next_requests.empty()) {
      EXPECT_EQ(Endpoints(next_requests).front(), "Record.List example.com");
    }
  }
  api_.RefuseLists("");
  api_.RefuseUpdates("");
  EXPECT_THAT(Run(), SizeIs(3));
  EXPECT_EQ(api_.Value("example.net", "www"), "203.0.113.7");
}

// DNSPod's "-7" and "-8" for one domain's plan (told from the account's by the message that the
// record calls document): that domain's record fails with its reason, the run goes on to the
// next domain, nothing pauses, and the next run tries the refused record again.
TEST_F(UpdateRunTest, ADomainsPlanRefusalFailsThatDomainAlone) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {{"-7", "企业账号的域名需要升级才能设置"},
               {"-8", "代理名下用户的域名需要升级才能设置"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FakeRecordApi api;
    DNSPod dnspod("13490,6b5976c68aba5b14a0558b77c17c3932", api, FakeRecordApi::kBase);
    api.AddRecord("example.com", Record{.id = "11", .name = "www", .value = "1.1.1.1"});
    api.AddRecord("example.net", Record{.id = "21", .name = "www", .value = "1.1.1.1"});
    config_.DomainList = {{"example.com", "www"}, {"example.net", "www"}};
    RecordApiPause pause;
    LastPublicNetworkIp memory;
    UpdateRunContext context = context_;
    context.record_api_pause = &pause;
    context.last_public_network_ip = &memory;
    api.RefuseListsOf("example.com", c.code, c.message);

    const RunOutcome first = UpdateDnspodDdnsRecord(context, dnspod, config_);
    EXPECT_EQ(api.Value("example.net", "www"), "203.0.113.7");
    EXPECT_FALSE(first.refusal.has_value());
    ASSERT_EQ(first.reports.size(), 2u);
    EXPECT_EQ(first.reports[0].result, RunOutcome::RecordReport::Result::kFailed);
    EXPECT_EQ(first.reports[0].reason, std::string("DNSPod ") + c.code + " " + c.message);
    EXPECT_EQ(first.reports[1].result, RunOutcome::RecordReport::Result::kSet);
    EXPECT_EQ(memory.Get(), "");
    EXPECT_THAT(Endpoints(api.TakeRequests()),
                ElementsAre("Record.List example.com", "Record.List example.net",
                            "Record.Ddns example.net"));

    // The next run asks for the refused domain again, and once it is allowed, sets it.
    const RunOutcome second = UpdateDnspodDdnsRecord(context, dnspod, config_);
    EXPECT_FALSE(second.refusal.has_value());
    EXPECT_EQ(second.failed, 1u);
    EXPECT_THAT(Endpoints(api.TakeRequests()),
                ElementsAre("Record.List example.com", "Record.List example.net"));
    api.RefuseListsOf("example.com", "", "");
    const RunOutcome third = UpdateDnspodDdnsRecord(context, dnspod, config_);
    EXPECT_EQ(third.failed, 0u);
    EXPECT_EQ(api.Value("example.com", "www"), "203.0.113.7");
    EXPECT_EQ(memory.Get(), "203.0.113.7");
  }
}

// A mistyped token: the runs that the growing pause skips look up the address on schedule and log
// every record as failed without a request, never "unchanged"; the first run after a pause is an
// ordinary one; a run that the record API answered otherwise ends the sequence.
TEST_F(UpdateRunTest, RefusedLoginPausesTheRecordCallsForGrowingRunCounts) {
  TwoRecords("198.51.100.1");
  const std::vector<std::string> failed = {Failed("203.0.113.7", "www", "example.com"),
                                           Failed("203.0.113.7", "www", "example.net")};
  int lookups = 0;
  UpdateRunContext context = context_;
  context.lookup_public_ip = [&lookups]() -> Result<std::string> {
    ++lookups;
    return {"203.0.113.7", Error()};
  };
  // Runs until the k-th one that calls the API; returns how many it skipped before.
  const auto skipped_until_a_call = [&] {
    for (int skipped = 0; skipped < 200; ++skipped) {
      const int lookups_before = lookups;
      EXPECT_THAT(Run(context), ElementsAreArray(failed));
      EXPECT_EQ(lookups, lookups_before + 1);
      EXPECT_EQ(last_public_network_ip_.Get(), "");
      if (!api_.TakeRequests().empty()) return skipped;
    }
    return -1;
  };
  api_.RefuseLists("-1");
  std::vector<int> skipped;
  for (int k = 1; k <= 9; ++k) skipped.push_back(skipped_until_a_call());
  EXPECT_THAT(skipped, ElementsAre(0, 0, 1, 3, 7, 15, 31, 63, 119));

  // The token is fixed while a pause of 119 runs holds: the run after it updates the records,
  // and from then on the address is unchanged.
  api_.RefuseLists("");
  for (int run = 0; run < 119; ++run) ASSERT_THAT(Run(context), ElementsAreArray(failed));
  EXPECT_THAT(api_.TakeRequests(), IsEmpty());
  EXPECT_THAT(Run(context), ElementsAre(Refreshed("203.0.113.7", "www", "example.com"),
                                        Refreshed("203.0.113.7", "www", "example.net")));
  EXPECT_THAT(Run(context), ElementsAre(Unchanged("203.0.113.7")));
}

TEST_F(UpdateRunTest, AnsweredRunEndsThePauseSequence) {
  TwoRecords("198.51.100.1");
  const auto calls_per_run = [this](int runs) {
    std::vector<std::size_t> calls;
    for (int i = 0; i < runs; ++i) {
      Run();
      calls.push_back(api_.TakeRequests().size());
    }
    return calls;
  };
  api_.RefuseLists("-1");
  // Pauses of 0, 1 and 3 runs.
  EXPECT_THAT(calls_per_run(7), ElementsAre(1, 1, 0, 1, 0, 0, 0));
  // The next run finds the records refused for themselves ("Record.Ddns" with a record-level
  // code): an answer.
  api_.RefuseLists("");
  api_.RejectUpdates("example.com", "www", true);
  api_.RejectUpdates("example.net", "www", true);
  EXPECT_THAT(calls_per_run(1), ElementsAre(4));
  // The next refusal is the first in a row again: no run is skipped after it.
  api_.RefuseLists("-1");
  EXPECT_THAT(calls_per_run(3), ElementsAre(1, 1, 0));
}

TEST_F(UpdateRunTest, HourCodePausesAnHourAtOnceAndReportsIt) {
  TwoRecords("198.51.100.1");
  api_.RefuseLists("-8");
  RunOutcome outcome = UpdateDnspodDdnsRecord(context_, dnspod_, config_);
  EXPECT_THAT(api_.TakeRequests(), SizeIs(1));
  ASSERT_TRUE(outcome.refusal.has_value());
  EXPECT_EQ(outcome.refusal->code, "-8");
  EXPECT_EQ(outcome.refusal->message, "secret detail");
  EXPECT_EQ(outcome.refusal->paused_runs, 119u);
  EXPECT_EQ(outcome.failed, 2u);
  for (std::uint64_t left = 118;; --left) {
    outcome = UpdateDnspodDdnsRecord(context_, dnspod_, config_);
    ASSERT_TRUE(outcome.refusal.has_value());
    EXPECT_EQ(outcome.refusal->paused_runs, left);
    EXPECT_EQ(outcome.kind, RunOutcome::Kind::kRecordsTried);
    EXPECT_EQ(outcome.failed, 2u);
    if (left == 0) break;
  }
  EXPECT_THAT(api_.Requests(), IsEmpty());
  // The 120th run after it, half a minute each: an hour later.
  api_.RefuseLists("");
  outcome = UpdateDnspodDdnsRecord(context_, dnspod_, config_);
  EXPECT_FALSE(outcome.refusal.has_value());
  EXPECT_EQ(outcome.failed, 0u);
  EXPECT_THAT(api_.Requests(), SizeIs(4));
}

TEST_F(UpdateRunTest, AddressReturningAfterPartialFailureGoesToTheRecordsAgain) {
  TwoRecords("198.51.100.1");
  public_ip_ = "203.0.113.7";  // A
  EXPECT_THAT(Run(), SizeIs(2));
  EXPECT_EQ(last_public_network_ip_.Get(), "203.0.113.7");

  public_ip_ = "203.0.113.99";  // B: only the first record follows
  api_.RejectUpdates("example.net", "www", true);
  EXPECT_THAT(Run(), ElementsAre(Refreshed("203.0.113.99", "www", "example.com"),
                                 Failed("203.0.113.99", "www", "example.net")));

  EXPECT_EQ(last_public_network_ip_.Get(), "");

  // Back to A: not "unchanged", since example.com still holds B.
  public_ip_ = "203.0.113.7";
  api_.TakeRequests();
  EXPECT_THAT(Run(), ElementsAre(Refreshed("203.0.113.7", "www", "example.com"),
                                 Refreshed("203.0.113.7", "www", "example.net")));
  EXPECT_THAT(
      Endpoints(api_.Requests()),
      ElementsAre("Record.List example.com", "Record.Ddns example.com", "Record.List example.net"));
  EXPECT_EQ(api_.Value("example.com", "www"), "203.0.113.7");
  EXPECT_EQ(last_public_network_ip_.Get(), "203.0.113.7");
}

TEST_F(UpdateRunTest, AddressChangeBetweenRunsUpdatesEveryRecord) {
  TwoRecords("198.51.100.1");
  EXPECT_THAT(Run(), SizeIs(2));
  public_ip_ = "203.0.113.99";
  api_.TakeRequests();
  EXPECT_THAT(Run(), ElementsAre(Refreshed("203.0.113.99", "www", "example.com"),
                                 Refreshed("203.0.113.99", "www", "example.net")));
  EXPECT_THAT(Endpoints(api_.Requests()),
              ElementsAre("Record.List example.com", "Record.Ddns example.com",
                          "Record.List example.net", "Record.Ddns example.net"));
  EXPECT_EQ(api_.Value("example.net", "www"), "203.0.113.99");
  EXPECT_EQ(last_public_network_ip_.Get(), "203.0.113.99");
}

TEST_F(UpdateRunTest, DuplicateRecordIsProcessedAndLoggedTwiceInOrder) {
  TwoRecords("198.51.100.1");
  config_.DomainList = {{"example.net", "www"}, {"example.com", "www"}, {"example.net", "www"}};
  EXPECT_THAT(Run(), ElementsAre(Refreshed("203.0.113.7", "www", "example.net"),
                                 Refreshed("203.0.113.7", "www", "example.com"),
                                 Refreshed("203.0.113.7", "www", "example.net")));
  // The second copy finds the value already set.
  EXPECT_THAT(
      Endpoints(api_.Requests()),
      ElementsAre("Record.List example.net", "Record.Ddns example.net", "Record.List example.com",
                  "Record.Ddns example.com", "Record.List example.net"));
}

using ConcurrentUpdateRunTest = UpdateRunTest;

// What each run reports for the status line: lookup failure, records tried (with how many
// failed), unchanged.
TEST_F(UpdateRunTest, ReportsItsOutcome) {
  using Kind = RunOutcome::Kind;
  struct Step {
    const char* name;
    bool echo_fails;
    bool reject_net;
    Kind kind;
    std::string ip;
    std::size_t records;
    std::size_t failed;
  };
  TwoRecords("198.51.100.1");
  const std::vector<Step> steps = {
      {"echo down before any update", true, false, Kind::kLookupFailed, "", 0, 0},
      {"one record refused", false, true, Kind::kRecordsTried, "203.0.113.7", 2, 1},
      {"both records take it", false, false, Kind::kRecordsTried, "203.0.113.7", 2, 0},
      {"nothing changed", false, false, Kind::kUnchanged, "203.0.113.7", 0, 0},
      {"echo down again", true, false, Kind::kLookupFailed, "", 0, 0},
  };
  for (const Step& step : steps) {
    echo_fails_ = step.echo_fails;
    api_.RejectUpdates("example.net", "www", step.reject_net);
    const RunOutcome outcome = UpdateDnspodDdnsRecord(context_, dnspod_, config_);
    EXPECT_EQ(outcome.kind, step.kind) << step.name;
    EXPECT_EQ(outcome.ip, step.ip) << step.name;
    EXPECT_EQ(outcome.records, step.records) << step.name;
    EXPECT_EQ(outcome.failed, step.failed) << step.name;
  }
}

// Runs that reach the records while another run is changing them: the first waits, each later
// one takes its place, and the waiter that finally gets in finds the address applied.
TEST_F(ConcurrentUpdateRunTest, AtMostOneRunWaitsForTheRecordPhase) {
  constexpr int kRuns = 8;
  TwoRecords("198.51.100.1");
  testing::RecordPhaseProbe probe(run_order_);
  api_.HoldNextList();
  std::vector<std::future<RunOutcome>> runs;
  const auto start = [&] {
    runs.push_back(std::async(
        std::launch::async, [this] { return UpdateDnspodDdnsRecord(context_, dnspod_, config_); }));
  };
  start();
  ASSERT_TRUE(api_.WaitForHeldList());
  // Started one after another, so that each finds the one before it waiting and takes its
  // place: the one before ends, overtaken, while the first run still holds the phase.
  start();
  ASSERT_TRUE(probe.WaitForWaitingRun());
  for (int i = 2; i < kRuns; ++i) {
    start();
    ASSERT_EQ(runs[i - 1].wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(runs[i - 1].get().kind, RunOutcome::Kind::kOvertaken);
  }
  // Still one run waits, the last; every other one but the first has ended.
  EXPECT_TRUE(probe.WaitForWaitingRun());
  EXPECT_NE(runs.back().wait_for(std::chrono::seconds(0)), std::future_status::ready);
  api_.ReleaseList();
  EXPECT_EQ(runs.front().get().kind, RunOutcome::Kind::kRecordsTried);
  EXPECT_EQ(runs.back().get().kind, RunOutcome::Kind::kUnchanged);

  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(lines_mutex_);
    lines = lines_;
  }
  EXPECT_THAT(
      lines, ElementsAre(Refreshed("203.0.113.7", "www", "example.com"),
                         Refreshed("203.0.113.7", "www", "example.net"), Unchanged("203.0.113.7")));
  EXPECT_THAT(Endpoints(api_.Requests()),
              ElementsAre("Record.List example.com", "Record.Ddns example.com",
                          "Record.List example.net", "Record.Ddns example.net"));
  EXPECT_EQ(last_public_network_ip_.Get(), "203.0.113.7");
}

// The schedule of the program at a scaled period (100 ms for 30 s) with many records behind a
// provider whose record phase outlasts the period: the runs in flight stay bounded, and once a
// run has applied the address the others log it as unchanged instead of listing every record
// again. Time is the manual clock's: the test hands out the ticks, and each list waits at a gate
// until the provider's delay has passed on that clock. Before it moves time on, the test waits
// until every run has come to rest (ended, at the gate, or waiting for the record phase), so the
// counts follow from the order of events alone.
TEST_F(ConcurrentUpdateRunTest, SlowProviderKeepsTheQueueShort) {
  using Clock = std::chrono::steady_clock;
  using State = testing::ListGate::State;
  constexpr int kRecords = 8;
  constexpr long long kTicks = 60;
  constexpr auto kPeriod = std::chrono::milliseconds(100);
  struct Case {
    const char* name;
    std::chrono::milliseconds list_delay;
    bool lists_fail;  // a hanging provider: every list ends in an exchange error
  };
  const Case cases[] = {
      {"slow provider", std::chrono::milliseconds(20), false},
      {"hanging provider", std::chrono::milliseconds(300), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRecordApi api;
    config_.DomainList.clear();
    for (int i = 0; i < kRecords; ++i) {
      const std::string domain = "example" + std::to_string(i) + ".com";
      api.AddRecord(
          domain,
          Record{.id = std::to_string(i + 1), .name = "www", .value = "198.51.100.1", .type = "A"});
      api.FailLists(domain, c.lists_fail);
      config_.DomainList.push_back({domain, "www"});
    }
    testing::ManualClock clock;
    testing::ListGate gate(api, clock);
    DNSPod dnspod("13490,6b5976c68aba5b14a0558b77c17c3932", gate, FakeRecordApi::kBase);
    last_public_network_ip_.Set("");
    {
      std::lock_guard<std::mutex> lock(lines_mutex_);
      lines_.clear();
    }
    // Older than every run of this case, so that it only watches them.
    testing::RecordPhaseProbe probe(run_order_);

    // Whether `run` has ended; whether a list of `run` waits at the gate.
    const auto ended = [](const State& s, int run) { return !s.in_flight.contains(run); };
    const auto listing = [](const State& s, int run) {
      return !s.held.empty() && s.held.front().run == run;
    };
    bool at_rest = true;
    int runs = 0;
    std::size_t most_in_flight = 0;
    std::size_t most_lists_held = 0;
    std::optional<int> waiter;  // the run waiting for the record phase
    // Starts the next run and waits until it has come to rest.
    const auto start = [&] {
      if (!at_rest) return;
      const int run = ++runs;
      const bool phase_held = !gate.Now().held.empty();
      most_in_flight = std::max(most_in_flight, gate.Started(run));
      if (!StartDetached([&, run] {
            gate.Run(run, [&] { UpdateDnspodDdnsRecord(context_, dnspod, config_); });
          })) {
        ADD_FAILURE() << "no thread for run " << run;
        at_rest = false;
        return;
      }
      if (!phase_held) {
        // It finds the address applied, or takes the record phase and lists its first record.
        at_rest = gate.WaitUntil([&](const State& s) { return ended(s, run) || listing(s, run); });
      } else if (waiter) {
        // It waits for the phase in the place of the run that waited, which ends.
        at_rest = gate.WaitUntil([&](const State& s) { return ended(s, *waiter); });
        waiter = run;
      } else {
        at_rest = probe.WaitForWaitingRun();
        waiter = run;
      }
      EXPECT_TRUE(at_rest) << "run " << run;
      most_lists_held = std::max(most_lists_held, gate.Now().held.size());
    };
    // Lets the waiting list through and waits until the runs have come to rest: the run holding
    // the phase lists its next record, or it has left the phase and the run that waited has taken
    // it, either to list or to find the address applied.
    const auto answer = [&] {
      const int holder = gate.Now().held.front().run;
      gate.Open();
      at_rest = gate.WaitUntil([&](const State& s) {
        if (listing(s, holder)) return true;
        if (!ended(s, holder)) return false;
        return !waiter || ended(s, *waiter) || listing(s, *waiter);
      });
      EXPECT_TRUE(at_rest) << "after a list of run " << holder;
      const State now = gate.Now();
      most_lists_held = std::max(most_lists_held, now.held.size());
      if (!listing(now, holder)) waiter.reset();
    };
    // When the list waiting at the gate is due on the clock; never when none waits.
    const auto list_due = [&] {
      const State now = gate.Now();
      return now.held.empty() ? Clock::time_point::max() : now.held.front().since + c.list_delay;
    };

    long long ticks = 0;
    Ticker ticker(kPeriod, clock);
    RunSchedule(start, [&] {
      if (!at_rest || ticks == kTicks) return false;
      ++ticks;
      // The answers that fall due before the tick come first; the tick first when both are due.
      while (!ticker.WaitNextTickUntil(list_due())) {
        answer();
        if (!at_rest) return false;
      }
      return true;
    });
    // The schedule has stopped; the runs it started go on to their end.
    while (at_rest && !gate.Now().in_flight.empty()) {
      const Clock::time_point due = list_due();
      if (due == Clock::time_point::max()) {
        ADD_FAILURE() << "runs in flight, and none at the gate";
        break;
      }
      clock.SleepUntil(due);
      answer();
    }
    gate.OpenForGood();
    ASSERT_TRUE(gate.WaitUntil([](const State& s) { return s.in_flight.empty(); }));
    EXPECT_EQ(ticks, kTicks);

    // At most one run changing records, one waiting for them and one just started.
    EXPECT_LE(most_in_flight, 3u);
    EXPECT_LE(most_lists_held, 1u);
    std::vector<std::string> lines;
    {
      std::lock_guard<std::mutex> lock(lines_mutex_);
      lines = lines_;
    }
    const std::vector<FakeRecordApi::Request> requests = api.Requests();
    const auto lists = std::count_if(requests.begin(), requests.end(), [](const auto& request) {
      return request.endpoint == "Record.List";
    });
    const auto unchanged = std::count(lines.begin(), lines.end(), Unchanged("203.0.113.7"));
    if (c.lists_fail) {
      // Every phase lists every record once and fails them all: 2.4 s a phase. Phases begin at
      // 0, 2.4 and 4.8 s, and the run of the last tick, at 6 s, waits and has a fourth.
      EXPECT_EQ(most_in_flight, 3u);
      EXPECT_EQ(lists, 4 * kRecords);
      EXPECT_EQ(unchanged, 0);
      EXPECT_EQ(lines.size(), static_cast<std::size_t>(lists));
      EXPECT_EQ(lines.size() % kRecords, 0u);
    } else {
      // The first run's phase takes 160 ms: the run of the first tick waits for it, and finds
      // the address applied; so does every later run, without waiting.
      EXPECT_EQ(most_in_flight, 2u);
      EXPECT_EQ(lists, kRecords);
      EXPECT_EQ(unchanged, kTicks);
      for (int i = 0; i < kRecords; ++i) {
        EXPECT_EQ(api.Value("example" + std::to_string(i) + ".com", "www"), "203.0.113.7");
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
