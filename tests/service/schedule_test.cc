#include "service/schedule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "service/task.h"
#include "tests/testing/counted_ticks.h"
#include "tests/testing/manual_clock.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ::testing::ElementsAre;
using testing::ManualClock;

// Times as milliseconds after ManualClock::kStart.
std::vector<long long> sinceStart(const std::vector<Clock::time_point>& times) {
  std::vector<long long> out;
  for (const Clock::time_point t : times) {
    out.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(t - ManualClock::kStart).count());
  }
  return out;
}

// Waits for the next tick of `ticker` as the schedule does, without a limit, and returns the
// time it came: a wait on the manual clock ends exactly where it was told to.
Clock::time_point nextTick(Ticker& ticker, ManualClock& clock) {
  EXPECT_TRUE(ticker.WaitNextTickUntil(Clock::time_point::max()));
  return clock.Now();
}

TEST(TickerTest, ShippedScheduleRunsEveryThirtySeconds) {
  // Only the footprint benchmark configures a shorter period; every test build keeps this one.
  EXPECT_EQ(kRunPeriod, 30s);
}

TEST(TickerTest, DeliversTicksOnTheGridFromTheFirstWait) {
  ManualClock clock;
  Ticker ticker(20ms, clock);
  std::vector<Clock::time_point> ticks;
  for (int i = 0; i < 5; ++i) ticks.push_back(nextTick(ticker, clock));
  EXPECT_THAT(sinceStart(ticks), ElementsAre(20, 40, 60, 80, 100));
}

TEST(TickerTest, TheGridStartsAtTheFirstWaitNotAtConstruction) {
  ManualClock clock;
  Ticker ticker(20ms, clock);
  clock.Advance(70ms);
  EXPECT_EQ(nextTick(ticker, clock), ManualClock::kStart + 70ms + 20ms);
}

TEST(TickerTest, WorkBetweenTicksDoesNotShiftTheGrid) {
  // A caller busy for 0.3 periods after each tick: a ticker that counted its period from the
  // call would fall behind the grid by that much every time.
  ManualClock clock;
  Ticker ticker(50ms, clock);
  std::vector<Clock::time_point> ticks;
  for (int i = 0; i < 10; ++i) {
    ticks.push_back(nextTick(ticker, clock));
    clock.Advance(15ms);
  }
  EXPECT_THAT(sinceStart(ticks), ElementsAre(50, 100, 150, 200, 250, 300, 350, 400, 450, 500));
}

TEST(TickerTest, TicksMissedWhileBusyAreDroppedNotQueued) {
  ManualClock clock;
  Ticker ticker(300ms, clock);
  EXPECT_EQ(nextTick(ticker, clock), ManualClock::kStart + 300ms);
  // Busy through two more ticks, coming back between grid points (at 3.4 periods).
  clock.Advance(720ms);
  const int sleeps = clock.sleeps();
  // The latest due tick (900 ms) is delivered at once, not replaced by a wait for the next one.
  EXPECT_EQ(nextTick(ticker, clock), ManualClock::kStart + 1020ms);
  EXPECT_EQ(clock.sleeps(), sleeps);
  // The tick at 600 ms was dropped, not queued: the grid goes on from the tick delivered.
  EXPECT_EQ(nextTick(ticker, clock), ManualClock::kStart + 1200ms);
}

TEST(TickerTest, AWaitThatEndsEarlyDeliversNothingBeforeItsTime) {
  ManualClock clock;
  Ticker ticker(100ms, clock);
  clock.WakeEarly(2);
  EXPECT_EQ(nextTick(ticker, clock), ManualClock::kStart + 100ms);
  EXPECT_EQ(clock.sleeps(), 3);
}

TEST(RunScheduleTest, FirstStartDoesNotWaitForATick) {
  int starts = 0;
  std::vector<int> starts_seen_by_ticks;
  RunSchedule([&starts] { ++starts; },
              [&] {
                starts_seen_by_ticks.push_back(starts);
                return starts_seen_by_ticks.size() <= 2;
              });
  // One start before the first tick was asked for, one after each of the two ticks.
  EXPECT_THAT(starts_seen_by_ticks, ElementsAre(1, 2, 3));
  EXPECT_EQ(starts, 3);
}

TEST(RunScheduleTest, StartsOnTicksAndABusyStartDropsTheTicksItOverlaps) {
  const Clock::duration period = 50ms;
  ManualClock clock;
  Ticker ticker(period, clock);
  std::vector<Clock::time_point> began;
  // The start on the first tick lasts 2.3 periods: ticks 2 and 3 fall due meanwhile, and only
  // the latest of them starts something, at once.
  RunSchedule(
      [&] {
        began.push_back(clock.Now());
        if (began.size() == 2) clock.Advance(115ms);
      },
      testing::TicksOf(ticker, 4));
  // In periods: 0, 1, 3.3, 4, 5.
  EXPECT_THAT(sinceStart(began), ElementsAre(0, 50, 165, 200, 250));
}

TEST(StartDetachedTest, RunsTheWorkOnAnotherThread) {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<std::thread::id> ran_on;
  ASSERT_TRUE(StartDetached([&] {
    std::lock_guard<std::mutex> lock(mutex);
    ran_on = std::this_thread::get_id();
    done.notify_all();
  }));
  std::unique_lock<std::mutex> lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, 10s, [&] { return ran_on.has_value(); }));
  EXPECT_NE(*ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace vantrel
