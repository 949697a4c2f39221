// The watchdog's judgement of the runs (RunProgress), its pings between ticks, and a real run
// stuck in a log write or in its record phase silencing the pings.
#include "service/watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "service/run_progress.h"
#include "service/update_run.h"
#include "tests/service/fake_record_api.h"
#include "tests/service/record_phase_probe.h"
#include "tests/testing/manual_clock.h"
#include "tests/testing/wait_until.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::FakeRecordApi;
using testing::ManualClock;
using Record = FakeRecordApi::Record;

TEST(WatchdogPingIntervalTest, HalfTheTimeoutAtMostThePeriod) {
  struct Case {
    const char* watchdog_usec;
    std::chrono::microseconds want;
  };
  const Case cases[] = {
      {nullptr, 30s},     {"", 30s},
      {"100000000", 30s}, {"60000000", 30s},
      {"20000000", 10s},  {"3000", 1500us},
      {"-5", 30s},        {"12x", 30s},
      {"1", 30s},         {"99999999999999999999999", 30s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WatchdogPingInterval(c.watchdog_usec, 30s), c.want)
        << (c.watchdog_usec != nullptr ? c.watchdog_usec : "(unset)");
  }
}

// Each case moves the clock through a few events and asks whether the runs still progress.
TEST(RunProgressTest, StuckPhasesWritesAndRunsAreSeen) {
  enum Step {
    kEnterOne,
    kEnterThree,
    kEnterTwenty,
    kExtend,
    kLeave,
    kRecordDone,
    kWait100,
    kWriteBlocks,
    kFinish
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::chrono::seconds after;  // the clock moves this far after the steps
    bool healthy;
  };
  const Case cases[] = {
      {"fresh", {}, 0s, true},
      {"no run finished for four periods", {}, 120s, true},
      {"no run finished for longer", {}, 121s, false},
      {"a run finished lately", {kFinish}, 100s, true},
      {"one record within its worst case", {kEnterOne}, 50s, true},
      {"one record past its worst case", {kEnterOne}, 51s, false},
      {"three records within theirs", {kEnterThree}, 90s, true},
      {"three records past theirs", {kEnterThree}, 91s, false},
      {"one record and a further list page within theirs", {kEnterOne, kExtend}, 60s, true},
      {"one record and a further list page past theirs", {kEnterOne, kExtend}, 61s, false},
      {"a further page outside a phase extends nothing", {kExtend, kEnterOne}, 51s, false},
      {"a phase that ended", {kEnterOne, kLeave, kFinish}, 100s, true},
      // A phase whose worst case is longer than four periods: its records done are progress.
      {"a long phase without a record done", {kEnterTwenty}, 121s, false},
      {"a long phase doing its records",
       {kEnterTwenty, kWait100, kRecordDone, kWait100, kRecordDone},
       120s,
       true},
      {"a long phase stuck after a record", {kEnterTwenty, kWait100, kRecordDone}, 121s, false},
      {"a write blocked 30 s", {kWriteBlocks}, 30s, true},
      {"a write blocked longer", {kWriteBlocks}, 31s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    RunProgress progress(clock, 30s);
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    bool writing = false;
    Logger::Sink sink = progress.TimedSink([&](std::string_view) {
      std::unique_lock<std::mutex> lock(mutex);
      writing = true;
      released.notify_all();
      released.wait(lock, [&] { return release; });
    });
    std::future<void> writer;
    for (const Step step : c.steps) {
      switch (step) {
        case kEnterOne:
          progress.RecordPhaseEntered(1);
          break;
        case kEnterThree:
          progress.RecordPhaseEntered(3);
          break;
        case kEnterTwenty:
          progress.RecordPhaseEntered(20);
          break;
        case kExtend:
          progress.RecordPhaseExtended();
          break;
        case kLeave:
          progress.RecordPhaseLeft();
          break;
        case kRecordDone:
          progress.RecordDone();
          break;
        case kWait100:
          clock.Advance(100s);
          break;
        case kWriteBlocks: {
          writer = std::async(std::launch::async, [&] { sink("line\n"); });
          std::unique_lock<std::mutex> lock(mutex);
          ASSERT_TRUE(released.wait_for(lock, 10s, [&] { return writing; }));
          break;
        }
        case kFinish:
          progress.RunFinished();
          break;
      }
    }
    clock.Advance(c.after);
    EXPECT_EQ(progress.Healthy(), c.healthy);
    {
      std::lock_guard<std::mutex> lock(mutex);
      release = true;
      released.notify_all();
    }
    if (writer.valid()) writer.get();
  }
}

// Pings come every `every` between ticks, and after each tick; none while the runs are stuck.
TEST(WatchdogTest, PingsBetweenTicksWhileRunsProgress) {
  ManualClock clock;
  RunProgress progress(clock, 30s);
  int pings = 0;
  Watchdog watchdog(
      progress, [&] { ++pings; }, 10s);
  Ticker ticker(30s, clock);
  const TickSource ticks = watchdog.Ticks(ticker, clock);
  ASSERT_TRUE(ticks());
  EXPECT_EQ(clock.Now(), ManualClock::kStart + 30s);
  EXPECT_EQ(pings, 3);             // at 10 s, 20 s and the tick at 30 s
  progress.RecordPhaseEntered(1);  // may last until 80 s
  clock.Advance(45s);
  ASSERT_TRUE(ticks());  // the tick of 60 s, due at once at 75 s
  EXPECT_EQ(pings, 4);
  ASSERT_TRUE(ticks());  // 85 s and the tick of 90 s: the phase has run out of time
  EXPECT_EQ(pings, 4);
  progress.RecordPhaseLeft();
  progress.RunFinished();
  ASSERT_TRUE(ticks());  // 100 s, 110 s and the tick of 120 s
  EXPECT_EQ(pings, 7);
}

// A real run whose log write blocks (standard error into a pipe nobody reads) or whose record
// phase hangs, watched by a RunProgress on a clock of the test's own.
class ConcurrentStuckRunTest : public ::testing::Test {
 protected:
  ConcurrentStuckRunTest() {
    api_.AddRecord("example.com", Record{.id = "11", .name = "www", .value = "", .type = "A"});
  }

  std::future<RunOutcome> Start() {
    return std::async(std::launch::async,
                      [this] { return UpdateDnspodDdnsRecord(context_, dnspod_, config_); });
  }

  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    blocked_ = false;
    changed_.notify_all();
  }

  ManualClock clock_;
  RunProgress progress_{clock_, 30s};
  FakeRecordApi api_;
  DNSPod dnspod_{"13490,6b5976c68aba5b14a0558b77c17c3932", api_, FakeRecordApi::kBase};
  Config config_{.LoginToken = "13490,6b5976c68aba5b14a0558b77c17c3932",
                 .DomainList = {{"example.com", "www"}}};
  LastPublicNetworkIp memory_;
  RunOrder order_;
  RecordApiPause pause_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool blocked_ = true;   // guarded by mutex_
  bool writing_ = false;  // guarded by mutex_
  Logger logger_{progress_.TimedSink([this](std::string_view) {
                   std::unique_lock<std::mutex> lock(mutex_);
                   writing_ = true;
                   changed_.notify_all();
                   changed_.wait_for(lock, 10s, [this] { return !blocked_; });
                 }),
                 [] { return std::chrono::system_clock::from_time_t(1700000000); }};
  UpdateRunContext context_{
      .lookup_public_ip = []() -> Result<std::string> {
        return {"203.0.113.7", Error()};
      },
      .last_public_network_ip = &memory_,
      .run_order = &order_,
      .logger = &logger_,
      .record_api_pause = &pause_,
      .progress = &progress_,
  };
};

TEST_F(ConcurrentStuckRunTest, ABlockedLogWriteStopsThePings) {
  std::future<RunOutcome> run = Start();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, 10s, [this] { return writing_; }));
  }
  clock_.Advance(30s);
  EXPECT_TRUE(progress_.Healthy());
  clock_.Advance(1s);
  EXPECT_FALSE(progress_.Healthy());
  Release();
  ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(run.get().kind, RunOutcome::Kind::kRecordsTried);
  EXPECT_TRUE(progress_.Healthy());
}

TEST_F(ConcurrentStuckRunTest, AHangingRecordPhaseStopsThePings) {
  Release();  // log writes go through
  api_.HoldNextList();
  std::future<RunOutcome> run = Start();
  ASSERT_TRUE(api_.WaitForHeldList());
  clock_.Advance(50s);  // one record: two exchanges of 10 s and 30 s to spare
  EXPECT_TRUE(progress_.Healthy());
  clock_.Advance(1s);
  EXPECT_FALSE(progress_.Healthy());
  api_.ReleaseList();
  ASSERT_EQ(run.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(progress_.Healthy());
}

// Runs that the record phase turns away while the run holding it is stuck are no progress: with
// ten records the phase may last 230 s, but four periods without a finished run or a record done
// are enough for the pings to stop.
TEST_F(ConcurrentStuckRunTest, RunsTurnedAwayAreNoProgress) {
  Release();  // log writes go through
  config_.DomainList.clear();
  for (int i = 0; i < 10; ++i) {
    const std::string domain = "example" + std::to_string(i) + ".com";
    api_.AddRecord(domain, Record{.id = std::to_string(100 + i), .name = "www", .value = ""});
    config_.DomainList.push_back({domain, "www"});
  }
  testing::RecordPhaseProbe probe(order_);
  api_.HoldNextList();
  std::future<RunOutcome> stuck = Start();
  ASSERT_TRUE(api_.WaitForHeldList());
  clock_.Advance(30s);
  std::future<RunOutcome> waiting = Start();
  ASSERT_TRUE(probe.WaitForWaitingRun());
  // Every period a new run takes the waiting place, and the one it replaces is turned away.
  for (int period = 2; period <= 4; ++period) {
    clock_.Advance(30s);
    std::future<RunOutcome> newer = Start();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready) << period;
    EXPECT_EQ(waiting.get().kind, RunOutcome::Kind::kOvertaken) << period;
    waiting = std::move(newer);
    EXPECT_TRUE(progress_.Healthy()) << period;
  }
  EXPECT_EQ(clock_.Now(), ManualClock::kStart + 120s);
  clock_.Advance(1s);
  EXPECT_FALSE(progress_.Healthy());

  api_.ReleaseList();
  ASSERT_EQ(stuck.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(stuck.get().failed, 0u);
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(waiting.get().kind, RunOutcome::Kind::kUnchanged);
  EXPECT_TRUE(progress_.Healthy());
}

}  // namespace
}  // namespace vantrel
