#include "service/ticker.h"

#include <thread>

namespace vantrel {

using Clock = std::chrono::steady_clock;

namespace {

// 0 (never) in every shipped build: set only by test builds, through the build option
// VANTREL_STALL_SCHEDULE_AFTER_TICKS, to prove that systemd's watchdog restarts a schedule that
// has stopped ticking. Nothing at run time can change it.
constexpr long long kStallAfterTicks = VANTREL_STALL_SCHEDULE_AFTER_TICKS;

}  // namespace

Ticker::Ticker(Clock::duration period) : period_(period), origin_(Clock::now()) {}

Clock::time_point Ticker::WaitNextTick() {
  for (;;) {
    // Every tick due by now except the latest is dropped; the latest is delivered.
    const long long due = (Clock::now() - origin_) / period_;
    if (due > delivered_) {
      delivered_ = due;
      return origin_ + delivered_ * period_;
    }
    // sleep_until may wake early (spuriously or by clock granularity): check again.
    std::this_thread::sleep_until(origin_ + (delivered_ + 1) * period_);
  }
}

void RunSchedule(const std::function<void()>& start_run, Clock::duration period, long long ticks) {
  start_run();
  // Created after the first start, so the first tick falls one period after it.
  Ticker ticker(period);
  for (long long n = 0; ticks < 0 || n < ticks; ++n) {
    ticker.WaitNextTick();
    if constexpr (kStallAfterTicks > 0) {
      // A schedule that stops ticking, as a deadlock would leave it.
      if (n + 1 >= kStallAfterTicks) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
      }
    }
    start_run();
  }
}

}  // namespace vantrel
