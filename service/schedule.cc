#include "service/schedule.h"

#include <algorithm>
#include <thread>

namespace vantrel {

using Clock = std::chrono::steady_clock;

Clock::time_point SteadyMonotonicClock::Now() { return Clock::now(); }

void SteadyMonotonicClock::SleepUntil(Clock::time_point time) {
  std::this_thread::sleep_until(time);
}

Ticker::Ticker(Clock::duration period, MonotonicClock& clock) : period_(period), clock_(clock) {}

bool Ticker::WaitNextTickUntil(Clock::time_point limit) {
  if (!origin_) origin_ = clock_.Now();
  for (;;) {
    // Every tick due by now except the latest is dropped; the latest is delivered.
    const Clock::time_point now = clock_.Now();
    const long long due = (now - *origin_) / period_;
    if (due > delivered_) {
      delivered_ = due;
      return true;
    }
    if (now >= limit) return false;
    // The wait may end early (spuriously or by clock granularity): check again.
    const Clock::time_point next_tick = *origin_ + (delivered_ + 1) * period_;
    clock_.SleepUntil(std::min(limit, next_tick));
  }
}

void RunSchedule(const std::function<void()>& start_run, const TickSource& next_tick) {
  start_run();
  while (next_tick()) start_run();
}

}  // namespace vantrel
