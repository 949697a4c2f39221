// The heartbeat against a loopback HTTPS monitor, through the program's HttpClient, with time on
// a manual clock: runs every 30 s that keep every record, runs that fail, and pings that cannot
// be delivered.
#include "service/heartbeat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "service/status_line.h"
#include "service/systemd_notifier.h"
#include "tests/testing/closed_port.h"
#include "tests/testing/fake_http_server.h"
#include "tests/testing/manual_clock.h"
#include "tests/testing/notify_socket.h"

namespace vantrel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using Kind = RunOutcome::Kind;
using namespace std::chrono_literals;

constexpr auto kPeriod = 30s;
// As the monitors give them: a Healthchecks check and its "/fail" twin, an Uptime Kuma push URL.
constexpr char kOkPath[] = "/0b1a2c3d-5ecre7";
constexpr char kFailPath[] = "/0b1a2c3d-5ecre7/fail";
constexpr char kKumaPath[] = "/api/push/5ecre7?status=up&msg=OK&ping=";

RunOutcome Outcome(Kind kind, std::size_t records = 0, std::size_t failed = 0) {
  RunOutcome outcome;
  outcome.kind = kind;
  if (kind != Kind::kLookupFailed) outcome.ip = "203.0.113.7";
  outcome.records = records;
  outcome.failed = failed;
  return outcome;
}
RunOutcome Held() { return Outcome(Kind::kUnchanged); }
RunOutcome RecordFailed() { return Outcome(Kind::kRecordsTried, 2, 1); }
RunOutcome LookupFailed() { return Outcome(Kind::kLookupFailed); }

class HeartbeatTest : public ::testing::Test {
 protected:
  HttpSettings Settings() {
    HttpSettings settings;
    settings.ca_file = testing::TestCaFile();
    return settings;
  }

  // The targets the monitor was asked for since the last call, each a GET without a body.
  std::vector<std::string> TakePings() {
    std::vector<std::string> targets;
    const std::vector<testing::RecordedRequest> requests = monitor_.Requests();
    for (std::size_t i = seen_; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].method, "GET");
      EXPECT_EQ(requests[i].body, "");
      targets.push_back(requests[i].target);
    }
    seen_ = requests.size();
    return targets;
  }

  // `outcome` after a period, as the runs of the schedule come; the note, which must be empty.
  void Run(Heartbeat& heartbeat, const RunOutcome& outcome) {
    clock_.Advance(kPeriod);
    EXPECT_EQ(heartbeat.AfterRun(outcome), "");
  }

  testing::FakeHttpServer monitor_{testing::FakeHttpServer::Options{.tls = true}};
  HttpClient client_{Settings()};
  testing::ManualClock clock_;
  std::size_t seen_ = 0;
};

// Runs that keep every record ping at once, then at most every five minutes.
TEST_F(HeartbeatTest, RunsThatKeepEveryRecordPingEveryFiveMinutes) {
  for (const char* path : {kOkPath, kKumaPath}) {
    SCOPED_TRACE(path);
    monitor_.SetHandler(
        [](const testing::RecordedRequest&) { return testing::ScriptedReply::Text(200, "OK"); });
    Heartbeat heartbeat(client_, clock_, monitor_.Url(path), monitor_.Url(kFailPath));
    std::vector<std::string> expected;
    for (int run = 0; run <= 24; ++run) {  // twelve minutes
      Run(heartbeat, run % 2 == 0 ? Held() : Outcome(Kind::kRecordsTried, 1));
      if (run % 10 == 0) expected.push_back(path);
      EXPECT_THAT(TakePings(), ElementsAreArray(expected)) << run;
      expected.clear();
    }
  }
}

// Failures ping the fail URL once when they begin, then every five minutes while they last;
// the first run that holds every record again pings the other URL at once.
TEST_F(HeartbeatTest, FailuresPingTheFailUrlOnceThenEveryFiveMinutes) {
  monitor_.SetHandler(
      [](const testing::RecordedRequest&) { return testing::ScriptedReply::Text(200, "OK"); });
  Heartbeat heartbeat(client_, clock_, monitor_.Url(kOkPath), monitor_.Url(kFailPath));
  Run(heartbeat, Held());
  EXPECT_THAT(TakePings(), ElementsAre(kOkPath));
  Run(heartbeat, RecordFailed());
  EXPECT_THAT(TakePings(), ElementsAre(kFailPath));
  for (int run = 1; run < 10; ++run) {
    Run(heartbeat, run % 2 == 0 ? RecordFailed() : LookupFailed());
    EXPECT_THAT(TakePings(), IsEmpty()) << run;
  }
  Run(heartbeat, LookupFailed());
  EXPECT_THAT(TakePings(), ElementsAre(kFailPath));
  Run(heartbeat, Held());
  EXPECT_THAT(TakePings(), ElementsAre(kOkPath));
  Run(heartbeat, Held());
  EXPECT_THAT(TakePings(), IsEmpty());
  // A new spell of failures pings at once, although the last fail ping is recent.
  Run(heartbeat, RecordFailed());
  EXPECT_THAT(TakePings(), ElementsAre(kFailPath));
}

// Without a fail URL failures send nothing; without either URL nothing is ever sent. A run that a
// later one overtook decides nothing.
TEST_F(HeartbeatTest, OnlyTheConfiguredPingsGo) {
  Heartbeat only_ok(client_, clock_, monitor_.Url(kOkPath), "");
  Heartbeat only_fail(client_, clock_, "", monitor_.Url(kFailPath));
  Heartbeat none(client_, clock_, "", "");
  RunOutcome overtaken = Held();
  overtaken.other_types.push_back(Outcome(Kind::kOvertaken));
  overtaken.other_types.back().type = RecordType::kAAAA;
  for (Heartbeat* heartbeat : {&only_ok, &only_fail, &none}) {
    Run(*heartbeat, overtaken);
    Run(*heartbeat, RecordFailed());
  }
  EXPECT_THAT(TakePings(), ElementsAre(kFailPath));
  RunOutcome aaaa_failed = Held();
  aaaa_failed.other_types.push_back(LookupFailed());
  for (Heartbeat* heartbeat : {&only_ok, &only_fail, &none}) Run(*heartbeat, aaaa_failed);
  EXPECT_THAT(TakePings(), IsEmpty());
  for (Heartbeat* heartbeat : {&only_ok, &only_fail, &none}) Run(*heartbeat, Held());
  EXPECT_THAT(TakePings(), ElementsAre(kOkPath));
}

// A monitor that cannot be reached: the run's note says so, without the URL's secret part, and
// the next run of the same verdict tries again.
TEST_F(HeartbeatTest, APingNotDeliveredIsANoteAndIsTriedAgain) {
  const testing::ClosedLoopbackPort closed;
  Heartbeat heartbeat(client_, clock_, closed.Url(kOkPath, "https"),
                      closed.Url(kFailPath, "https"));
  for (const RunOutcome& outcome : {Held(), Held(), RecordFailed(), RecordFailed()}) {
    clock_.Advance(kPeriod);
    const std::string note = heartbeat.AfterRun(outcome);
    EXPECT_EQ(note, "heartbeat not delivered: could not connect");
    EXPECT_THAT(note, Not(HasSubstr("5ecre7")));
  }
}

// The note follows the run's own status line; a run without one (overtaken) sends none.
TEST(HeartbeatNoteTest, FollowsTheStatusLine) {
  testing::NotifySocket socket;
  setenv("NOTIFY_SOCKET", socket.path().c_str(), 1);
  SystemdNotifier notifier(30s);
  notifier.RunStatus(Held(), "heartbeat not delivered: could not connect");
  EXPECT_THAT(socket.Receive(), MatchesRegex("STATUS=203\\.0\\.113\\.7 unchanged at [0-9: -]{19}; "
                                             "heartbeat not delivered: could not connect"));
  notifier.RunStatus(Outcome(Kind::kOvertaken), "heartbeat not delivered: could not connect");
  notifier.RunStatus(Held());
  EXPECT_THAT(socket.Receive(), MatchesRegex("STATUS=203\\.0\\.113\\.7 unchanged at [0-9: -]{19}"));
  // A line at its longest and a note do not pass the bound of every status line together.
  RunOutcome refused{Kind::kRecordsTried, "203.0.113.7", 1, 1};
  refused.refusal = RunOutcome::Refusal{"AuthFailure." + std::string(1 << 20, 'X'),
                                        std::string(1 << 10, 'y'), 1, "Tencent Cloud"};
  notifier.RunStatus(refused, "heartbeat not delivered: " + std::string(200, 'z'));
  const std::string status = socket.Receive();
  EXPECT_THAT(status, StartsWith("STATUS=Tencent Cloud refused the login (AuthFailure.X"));
  EXPECT_LE(status.size(), std::string("STATUS=").size() + kMaxStatusText);
  unsetenv("NOTIFY_SOCKET");
}

}  // namespace
}  // namespace vantrel
