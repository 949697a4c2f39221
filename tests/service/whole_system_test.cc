// The update job end to end: the real schedule, update run, logger, HTTP client, address lookup
// and record client, against loopback HTTPS fakes of the echo service and the record API. Only
// what needs that stack is here: the schedule driving runs, the kinds of HTTP failure, neither
// the token nor a provider's message in any output, overlapping runs. The run's decisions are
// tested in update_run_test.cc.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/service/whole_system.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FailedLine;
using testing::FakeDnspodApi;
using ::testing::IsEmpty;
using testing::kLogin;
using testing::kToken;
using testing::RefreshedLine;
using testing::ScriptedReply;
using testing::UnchangedLine;
using testing::WholeSystem;
using Failure = FakeDnspodApi::Failure;
using RunOutcome = WholeSystem::RunOutcome;

constexpr char kOld[] = "198.51.100.1";
constexpr char kA[] = "203.0.113.7";
constexpr char kB[] = "203.0.113.99";

void Nothing() {}

ScriptedReply HtmlPage(int status, std::string body) {
  ScriptedReply reply;
  reply.status = status;
  reply.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  reply.body = std::move(body);
  return reply;
}

// The concatenation of every run's lines: what the log must hold, byte for byte.
std::string Joined(const std::vector<RunOutcome>& runs) {
  std::string log;
  for (const RunOutcome& run : runs) {
    for (const std::string& line : run.lines) log += line;
  }
  return log;
}

class WholeSystemTest : public ::testing::Test {
 protected:
  // www.example.com and www.example.net, both still holding an old address.
  void TwoRecords() {
    system_.api().AddRecord("example.com", {.id = "11", .name = "www", .value = kOld});
    system_.api().AddRecord("example.net", {.id = "21", .name = "www", .value = kOld});
    system_.config().DomainList = {{"example.com", "www"}, {"example.net", "www"}};
  }

  // Whatever happened, neither the token nor a provider's message reached the log.
  void TearDown() override {
    EXPECT_EQ(system_.Log().find(kToken), std::string::npos);
    EXPECT_EQ(system_.Log().find(FakeDnspodApi::kSecretMessage), std::string::npos);
  }

  WholeSystem system_;
};

TEST_F(WholeSystemTest, FirstRunGoesToTheRecordsThenUnchangedRunsLogOneLineEach) {
  // The apex record: the provider lists its NS records under "@" before it.
  system_.api().AddRecord("example.com", {.id = "11", .name = "www", .value = kOld});
  system_.api().AddRecord("example.net", {.id = "21", .name = "@", .value = kOld});
  system_.config().DomainList = {{"example.com", "www"}, {"example.net", "@"}};
  system_.SetAddress(kA);

  const std::vector<RunOutcome> runs = system_.ScheduleInTurn({Nothing, Nothing, Nothing, Nothing});

  ASSERT_EQ(runs.size(), 4u);
  EXPECT_THAT(runs[0].lines, ElementsAre(RefreshedLine(kA, "www", "example.com"),
                                         RefreshedLine(kA, "@", "example.net")));
  EXPECT_THAT(runs[0].calls, ElementsAre("Record.List example.com", "Record.Ddns example.com",
                                         "Record.List example.net", "Record.Ddns example.net"));
  EXPECT_EQ(runs[0].last_public_network_ip, kA);
  for (std::size_t i = 1; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THAT(runs[i].lines, ElementsAre(UnchangedLine(kA)));
    EXPECT_THAT(runs[i].calls, IsEmpty());
    EXPECT_EQ(runs[i].last_public_network_ip, kA);
  }
  EXPECT_EQ(system_.Log(), Joined(runs));

  // One echo request per run; the record API saw the login and the record's own id and line.
  EXPECT_EQ(system_.echo().RequestCount(), 4u);
  for (const auto& request : system_.echo().Requests()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/ip");
  }
  const std::vector<FakeDnspodApi::Call> calls = system_.api().Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].method, "POST");
  EXPECT_EQ(calls[0].form,
            (Form{{"domain", {"example.com"}}, {"format", {"json"}}, {"login_token", {kLogin}}}));
  EXPECT_EQ(calls[3].form, (Form{{"domain", {"example.net"}},
                                 {"format", {"json"}},
                                 {"login_token", {kLogin}},
                                 {"record_id", {"21"}},
                                 {"record_line", {"默认"}},
                                 {"sub_domain", {"@"}},
                                 {"value", {kA}}}));
  EXPECT_EQ(system_.api().Value("example.com", "www"), kA);
  EXPECT_EQ(system_.api().Value("example.net", "@"), kA);
}

// A mistyped token: DNSPod's "Login failed" pauses the record calls for more runs each time,
// while every run still logs both records as failed. The admin fixes the token and restarts the
// program: the pause lived in the process only, so the first run tries at once.
TEST_F(WholeSystemTest, RefusedLoginPausesRecordCallsUntilARestartWithTheFixedToken) {
  TwoRecords();
  system_.SetAddress(kA);
  system_.UseLogin("13490,mistyped0123456789");
  const std::vector<RunOutcome> refused = system_.ScheduleInTurn(
      {Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing});
  ASSERT_EQ(refused.size(), 8u);
  const std::vector<std::string> first_list = {"Record.List example.com"};
  // Pauses of 0, 1 and 3 runs after the first three refusals.
  const std::vector<std::vector<std::string>> calls = {first_list, first_list, {}, first_list,
                                                       {},         {},         {}, first_list};
  for (std::size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THAT(refused[i].lines, ElementsAre(FailedLine(kA, "www", "example.com"),
                                              FailedLine(kA, "www", "example.net")));
    EXPECT_EQ(refused[i].calls, calls[i]);
    EXPECT_EQ(refused[i].last_public_network_ip, "");
  }

  system_.UseLogin(kLogin);
  system_.Restart();
  const std::vector<RunOutcome> restarted = system_.ScheduleInTurn({Nothing, Nothing});
  ASSERT_EQ(restarted.size(), 2u);
  EXPECT_THAT(restarted[0].lines, ElementsAre(RefreshedLine(kA, "www", "example.com"),
                                              RefreshedLine(kA, "www", "example.net")));
  EXPECT_THAT(restarted[0].calls,
              ElementsAre("Record.List example.com", "Record.Ddns example.com",
                          "Record.List example.net", "Record.Ddns example.net"));
  EXPECT_THAT(restarted[1].lines, ElementsAre(UnchangedLine(kA)));
  EXPECT_THAT(restarted[1].calls, IsEmpty());
}

TEST(WholeSystemEchoTest, EchoFailureLogsNothingAndRemembersNothing) {
  struct Case {
    const char* name;
    std::function<void(WholeSystem&)> break_echo;
    std::chrono::milliseconds timeout = 5s;
    bool reaches_echo = true;
  };
  const Case cases[] = {
      {"unreachable", [](WholeSystem& s) { s.SetEchoUnreachable(); }, 5s, false},
      {"hanging", [](WholeSystem& s) { s.SetEchoReply(ScriptedReply::Hang()); }, 300ms},
      {"HTML 404 page",
       [](WholeSystem& s) {
         s.SetEchoReply(HtmlPage(404, "<html><body><h1>404 Not Found</h1></body></html>\n"));
       }},
      {"HTML page with status 200",
       [](WholeSystem& s) {
         s.SetEchoReply(HtmlPage(200, "<html><body>Please sign in</body></html>\n"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WholeSystem system;
    system.UseTimeout(c.timeout);
    system.api().AddRecord("example.com", {.id = "11", .name = "www", .value = kOld});
    system.config().DomainList = {{"example.com", "www"}};
    c.break_echo(system);

    // Before any success, and after one: the failing lookups leave no trace.
    const std::vector<RunOutcome> runs = system.ScheduleInTurn({
        Nothing,
        [&] { system.SetAddress(kA); },
        [&] { c.break_echo(system); },
        [&] { system.SetAddress(kA); },
    });
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_THAT(runs[0].lines, IsEmpty());
    EXPECT_THAT(runs[0].calls, IsEmpty());
    EXPECT_EQ(runs[0].last_public_network_ip, "");
    EXPECT_THAT(runs[1].lines, ElementsAre(RefreshedLine(kA, "www", "example.com")));
    EXPECT_THAT(runs[2].lines, IsEmpty());
    EXPECT_THAT(runs[2].calls, IsEmpty());
    EXPECT_EQ(runs[2].last_public_network_ip, kA);
    EXPECT_THAT(runs[3].lines, ElementsAre(UnchangedLine(kA)));
    EXPECT_EQ(system.Log(), Joined(runs));
    // The failing lookups were made.
    EXPECT_EQ(system.echo().RequestCount(), c.reaches_echo ? 4u : 2u);
  }
}

TEST_F(WholeSystemTest, PartialFailureIsRetriedUntilEveryRecordSucceeds) {
  TwoRecords();
  system_.SetAddress(kA);
  system_.api().SetFailure("Record.Ddns", "example.net", Failure::kRefused);

  const std::vector<RunOutcome> runs = system_.ScheduleInTurn({
      Nothing,
      Nothing,
      [&] { system_.api().SetFailure("Record.Ddns", "example.net", Failure::kNone); },
      Nothing,
  });

  ASSERT_EQ(runs.size(), 4u);
  const std::vector<std::string> partly = {RefreshedLine(kA, "www", "example.com"),
                                           FailedLine(kA, "www", "example.net")};
  EXPECT_EQ(runs[0].lines, partly);
  EXPECT_THAT(runs[0].calls, ElementsAre("Record.List example.com", "Record.Ddns example.com",
                                         "Record.List example.net", "Record.Ddns example.net"));
  EXPECT_EQ(runs[0].last_public_network_ip, "");
  // Both records again; the first already holds the address and needs no change request.
  EXPECT_EQ(runs[1].lines, partly);
  EXPECT_THAT(runs[1].calls, ElementsAre("Record.List example.com", "Record.List example.net",
                                         "Record.Ddns example.net"));
  EXPECT_EQ(runs[1].last_public_network_ip, "");
  EXPECT_THAT(runs[2].lines, ElementsAre(RefreshedLine(kA, "www", "example.com"),
                                         RefreshedLine(kA, "www", "example.net")));
  EXPECT_THAT(runs[2].calls, ElementsAre("Record.List example.com", "Record.List example.net",
                                         "Record.Ddns example.net"));
  EXPECT_EQ(runs[2].last_public_network_ip, kA);
  EXPECT_THAT(runs[3].lines, ElementsAre(UnchangedLine(kA)));
  EXPECT_THAT(runs[3].calls, IsEmpty());
  EXPECT_EQ(system_.api().Value("example.net", "www"), kA);
  EXPECT_EQ(system_.Log(), Joined(runs));
}

TEST_F(WholeSystemTest, EveryRecordFailingForgetsTheAddressUntilRecovery) {
  TwoRecords();
  system_.SetAddress(kA);
  auto& api = system_.api();

  const std::vector<RunOutcome> runs = system_.ScheduleInTurn({
      Nothing,
      [&] {
        // A new address, and the API breaks in two ways: an HTML error page, a cut-off reply.
        system_.SetAddress(kB);
        api.SetFailure("Record.List", "example.com", Failure::kServerError);
        api.SetFailure("Record.List", "example.net", Failure::kBrokenReply);
      },
      [&] {
        // Still failing both, the second now by the provider's refusal of the change.
        api.SetFailure("Record.List", "example.net", Failure::kNone);
        api.SetFailure("Record.Ddns", "example.net", Failure::kRefused);
      },
      [&] {
        api.SetFailure("Record.List", "example.com", Failure::kNone);
        api.SetFailure("Record.Ddns", "example.net", Failure::kNone);
      },
      Nothing,
  });

  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].last_public_network_ip, kA);
  EXPECT_THAT(runs[1].lines, ElementsAre(FailedLine(kB, "www", "example.com"),
                                         FailedLine(kB, "www", "example.net")));
  EXPECT_THAT(runs[1].calls, ElementsAre("Record.List example.com", "Record.List example.net"));
  EXPECT_EQ(runs[1].last_public_network_ip, "");
  EXPECT_THAT(runs[2].lines, ElementsAre(FailedLine(kB, "www", "example.com"),
                                         FailedLine(kB, "www", "example.net")));
  EXPECT_THAT(runs[2].calls, ElementsAre("Record.List example.com", "Record.List example.net",
                                         "Record.Ddns example.net"));
  EXPECT_EQ(runs[2].last_public_network_ip, "");
  EXPECT_THAT(runs[3].lines, ElementsAre(RefreshedLine(kB, "www", "example.com"),
                                         RefreshedLine(kB, "www", "example.net")));
  EXPECT_THAT(runs[3].calls, ElementsAre("Record.List example.com", "Record.Ddns example.com",
                                         "Record.List example.net", "Record.Ddns example.net"));
  EXPECT_EQ(runs[3].last_public_network_ip, kB);
  EXPECT_THAT(runs[4].lines, ElementsAre(UnchangedLine(kB)));
  EXPECT_THAT(runs[4].calls, IsEmpty());
  EXPECT_EQ(system_.Log(), Joined(runs));
}

// Runs overlap when the record API is slower than the schedule: each run logs its own lines,
// and every line reaches the log whole, in one write that no other write overlaps.
TEST(ConcurrentWholeSystemTest, OverlappingRunsLogTheirOwnWholeLines) {
  WholeSystem system;
  system.api().AddRecord("example.com", {.id = "11", .name = "www", .value = kOld});
  system.api().AddRecord("example.net", {.id = "21", .name = "www", .value = kOld});
  system.config().DomainList = {{"example.com", "www"}, {"example.net", "www"}};
  system.SetAddress(kA);
  // A run that goes to the records waits for four answers, each held to the next 200 ms mark,
  // while a new run starts every 50 ms: the runs that start before the first one ends all go to
  // the records, where one at a time works and one waits, a newer one taking an older one's
  // place; the waiter that gets in, and the later runs, find the address remembered. The runs
  // log into a slow log, where a line written in pieces would show.
  system.api().SetReplyGrid(200ms);
  system.SetLogWriteTime(2ms);

  ASSERT_TRUE(system.ScheduleFreely(24, 50ms));

  const std::vector<std::string> lines = system.Writes();
  const std::regex shape(
      "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
      "\xE5\x85\xAC\xE7\xBD\x91IP\xEF\xBC\x9A[0-9.]+\xEF\xBC\x8C"
      "(\xE6\xB2\xA1\xE6\x9C\x89\xE5\x8F\x98\xE5\x8C\x96|"
      "\xE5\x9F\x9F\xE5\x90\x8D\xE8\xAE\xB0\xE5\xBD\x95\xEF\xBC\x9A[a-z@]+\\.[a-z.]+\xEF\xBC\x8C"
      "\xE5\x88\xB7\xE6\x96\xB0(\xE6\x88\x90\xE5\x8A\x9F|\xE5\xA4\xB1\xE8\xB4\xA5))\n");
  for (const std::string& line : lines) {
    EXPECT_TRUE(std::regex_match(line, shape)) << "not one whole line: " << line;
  }
  EXPECT_FALSE(system.WritesOverlapped());

  const auto count = [&](const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  };
  const std::size_t unchanged = count(UnchangedLine(kA));
  const std::size_t com = count(RefreshedLine(kA, "www", "example.com"));
  const std::size_t net = count(RefreshedLine(kA, "www", "example.net"));
  // Every run logged the unchanged line, or one success line per record, or nothing when it
  // made way for a newer run.
  EXPECT_EQ(unchanged + com + net, lines.size());
  EXPECT_EQ(com, net);
  EXPECT_EQ(com, 1u) << "runs overlapped at the records";
  EXPECT_LE(unchanged + com, system.RunsStarted());
  EXPECT_GE(unchanged, 1u);
  EXPECT_EQ(system.RunsStarted(), 25u);
  // Each run that went to the records asked for both lists itself.
  const std::vector<FakeDnspodApi::Call> calls = system.api().Calls();
  const auto lists = std::count_if(calls.begin(), calls.end(),
                                   [](const auto& call) { return call.endpoint == "Record.List"; });
  EXPECT_EQ(static_cast<std::size_t>(lists), 2 * com);
  EXPECT_EQ(system.api().Value("example.com", "www"), kA);
  EXPECT_EQ(system.api().Value("example.net", "www"), kA);
  EXPECT_EQ(system.LastPublicNetworkIp(), kA);
  EXPECT_EQ(system.Log().find(kToken), std::string::npos);
}

}  // namespace
}  // namespace vantrel
