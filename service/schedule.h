// The schedule: one action at once and again on every tick of a periodic timer.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "build_config.h"

namespace vantrel {

// The period of the production schedule: 30 s (set at configure time; only the footprint
// benchmark's build shortens it).
inline constexpr std::chrono::milliseconds kRunPeriod{build::kRunPeriodMs};

// The monotonic time a Ticker reads and waits on: the steady clock in the program; tests move a
// clock of their own by hand.
class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual std::chrono::steady_clock::time_point Now() = 0;
  // Returns at `time` or a little before or after it; the caller checks Now() again.
  virtual void SleepUntil(std::chrono::steady_clock::time_point time) = 0;
};

// std::chrono::steady_clock, waited on with std::this_thread::sleep_until. Holds no state.
class SteadyMonotonicClock final : public MonotonicClock {
 public:
  std::chrono::steady_clock::time_point Now() override;
  void SleepUntil(std::chrono::steady_clock::time_point time) override;
};

// A periodic ticker. Ticks lie on a fixed grid from the first wait (origin + n * period, n >= 1).
// At most one tick waits undelivered; ticks that fall due while one is waiting are dropped, not
// queued or made up later: a caller that comes back late gets the latest tick that is due at
// once, and the next one on the grid after that.
//
// Used by one thread.
class Ticker {
 public:
  // REQUIRES: period > 0; `clock` outlives the ticker.
  Ticker(std::chrono::steady_clock::duration period, MonotonicClock& clock);

  // Blocks until the next tick is due, then consumes it and returns true, or until `limit`,
  // whichever comes first; returns false at `limit` with the tick still to come.
  bool WaitNextTickUntil(std::chrono::steady_clock::time_point limit);

 private:
  std::chrono::steady_clock::duration period_;
  MonotonicClock& clock_;
  std::optional<std::chrono::steady_clock::time_point> origin_;  // set by the first wait
  long long delivered_ = 0;  // grid index of the last tick handed out
};

// What the schedule waits on: blocks until the next tick, and returns false when there are no
// more ticks (the program's never ends).
using TickSource = std::function<bool()>;

// Starts `start_run` once, then again after every tick of `next_tick`, until it returns false.
// `start_run` should not block: it hands the work to a new task.
void RunSchedule(const std::function<void()>& start_run, const TickSource& next_tick);

}  // namespace vantrel
