#include "service/ticker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "service/task.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Calls WaitNextTick and checks what it returns against the times around the call. A ticker
// that neither queues nor drifts returns the latest due tick at some instant of the call, and
// never one already delivered: so the tick's index lies between the last index due when the
// call began and the last due when it returned, is above the previous one, and the tick is
// exactly on the grid. These hold however late the caller or the scheduler is.
class TickChecker {
 public:
  explicit TickChecker(Clock::duration period) : period_(period), ticker_(period) {}

  // Returns the index of the tick delivered.
  long long Next() {
    const Clock::time_point called = Clock::now();
    const Clock::time_point tick = ticker_.WaitNextTick();
    returned_ = Clock::now();
    const Clock::duration offset = tick - ticker_.origin();
    EXPECT_EQ(offset % period_, Clock::duration::zero()) << "off the grid";
    const long long index = offset / period_;
    EXPECT_GT(index, previous_) << "a tick twice";
    EXPECT_GE(index, DueAt(called)) << "an older tick than the latest due";
    EXPECT_LE(index, DueAt(returned_)) << "delivered before its time";
    EXPECT_GE(returned_, tick);
    previous_ = index;
    return index;
  }

  // The index of the latest tick due at `t`.
  long long DueAt(Clock::time_point t) const { return (t - ticker_.origin()) / period_; }
  Clock::time_point returned() const { return returned_; }

 private:
  Clock::duration period_;
  Ticker ticker_;
  long long previous_ = 0;
  Clock::time_point returned_;
};

TEST(TickerTest, ShippedScheduleRunsEveryThirtySeconds) {
  // Only the footprint benchmark configures a shorter period; every test build keeps this one.
  EXPECT_EQ(kRunPeriod, 30s);
}

TEST(TickerTest, OriginIsTheTimeOfConstruction) {
  const Clock::time_point before = Clock::now();
  Ticker ticker(1h);
  EXPECT_GE(ticker.origin(), before);
  EXPECT_LE(ticker.origin(), Clock::now());
}

TEST(TickerTest, DeliversTicksOnTheGrid) {
  TickChecker ticker(20ms);
  for (int i = 0; i < 5; ++i) ticker.Next();
}

TEST(TickerTest, WorkBetweenTicksDoesNotShiftTheGrid) {
  // A caller busy for 0.3 periods after each tick: a ticker that counted its period from the
  // call would fall behind the grid by that much every time.
  TickChecker ticker(50ms);
  for (int i = 0; i < 10; ++i) {
    ticker.Next();
    std::this_thread::sleep_for(15ms);
  }
}

TEST(TickerTest, TicksMissedWhileBusyAreDroppedNotQueued) {
  const Clock::duration period = 300ms;
  TickChecker ticker(period);
  ticker.Next();
  // Busy through at least two more ticks, coming back between grid points.
  std::this_thread::sleep_for(2 * period + 2 * period / 5);
  const Clock::time_point called = Clock::now();
  const long long late = ticker.Next();
  EXPECT_GE(late, 3);
  // The pending tick is delivered at once, not replaced by a wait for the next one.
  EXPECT_EQ(late, ticker.DueAt(called));
  // The grid goes on from the tick delivered.
  ticker.Next();
}

// Records when each start happened and, optionally, stays busy for a while in some of them.
struct StartLog {
  std::vector<Clock::duration> busy;  // by call number; missing entries are not busy
  std::vector<Clock::time_point> began;
  std::vector<Clock::time_point> ended;

  void operator()() {
    began.push_back(Clock::now());
    const std::size_t call = began.size() - 1;
    if (call < busy.size()) std::this_thread::sleep_for(busy[call]);
    ended.push_back(Clock::now());
  }
};

TEST(RunScheduleTest, FirstStartDoesNotWaitForTheTimer) {
  // With a period of an hour, any wait before the first start would hang.
  auto finished = std::make_shared<std::promise<int>>();
  std::thread([finished] {
    int starts = 0;
    RunSchedule([&starts] { ++starts; }, 1h, 0);
    finished->set_value(starts);
  }).detach();
  std::future<int> starts = finished->get_future();
  ASSERT_EQ(starts.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(starts.get(), 1);
}

TEST(RunScheduleTest, StartsOnTicksAndABusyStartDropsTheTicksItOverlaps) {
  const Clock::duration period = 50ms;
  StartLog log;
  // The start on the first tick lasts 2.3 periods: ticks 2 and 3 fall due meanwhile, and only
  // the latest of them may start something.
  log.busy = {0ms, 115ms};
  RunSchedule([&] { log(); }, period, 4);
  ASSERT_EQ(log.began.size(), 5u);
  // The timer starts after the first start, so start n happens no earlier than the grid time of
  // the n-th tick that can be delivered: ticks 1, 3, 4, 5.
  const long long earliest_tick[] = {0, 1, 3, 4, 5};
  for (std::size_t n = 1; n < log.began.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_GE(log.began[n] - log.ended[0], earliest_tick[n] * period);
  }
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
