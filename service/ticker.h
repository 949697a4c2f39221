// The schedule: one action at once and again on every tick of a periodic timer.
#pragma once

#include <chrono>
#include <functional>

#include "build_config.h"

namespace vantrel {

// The period of the production schedule: 30 s (set at configure time; only the footprint
// benchmark's build shortens it).
inline constexpr std::chrono::milliseconds kRunPeriod{build::kRunPeriodMs};

// A periodic ticker on the monotonic clock. Ticks lie on a fixed grid from construction
// (origin + n * period, n >= 1). At most one tick waits undelivered; ticks that fall due while
// one is waiting are dropped, not queued or made up later: a caller that comes back late gets
// the latest tick that is due at once, and the next one on the grid after that.
//
// Used by one thread.
class Ticker {
 public:
  // REQUIRES: period > 0.
  explicit Ticker(std::chrono::steady_clock::duration period);

  // Blocks until the next tick is due and consumes it. Returns the grid time of that tick.
  std::chrono::steady_clock::time_point WaitNextTick();

  // The grid's origin: the time of construction.
  std::chrono::steady_clock::time_point origin() const { return origin_; }

 private:
  std::chrono::steady_clock::duration period_;
  std::chrono::steady_clock::time_point origin_;
  long long delivered_ = 0;  // grid index of the last tick handed out
};

// Starts `start_run` once, then creates a ticker with `period` and starts it again on every
// tick, for ever. `start_run` should not block: it hands the work to a new task; a slow one
// delays no later tick beyond its grid time, it only makes the ticks it overlaps drop. When
// `ticks` is not negative the loop ends after that many ticks (tests only).
void RunSchedule(const std::function<void()>& start_run, std::chrono::steady_clock::duration period,
                 long long ticks = -1);

}  // namespace vantrel
