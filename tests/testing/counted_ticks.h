// Tick sources for RunSchedule that end the schedule after a given number of ticks: those of a
// real Ticker, or ticks that come at once, for schedules whose starts pace themselves.
#pragma once

#include <chrono>

#include "service/schedule.h"

namespace vantrel::testing {

// The next `count` ticks of `ticker`. REQUIRES: `ticker` outlives the schedule.
inline TickSource TicksOf(Ticker& ticker, long long count) {
  return [&ticker, count]() mutable {
    if (count <= 0) return false;
    --count;
    // Without a limit, the wait ends only with a tick.
    return ticker.WaitNextTickUntil(std::chrono::steady_clock::time_point::max());
  };
}

// `count` ticks, each due as soon as it is asked for.
inline TickSource ImmediateTicks(long long count) {
  return [count]() mutable { return count-- > 0; };
}

}  // namespace vantrel::testing
