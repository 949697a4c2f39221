// The schedule: one action at once and again on every tick of a periodic timer.
#pragma once

#include <chrono>
#include <functional>

namespace vantrel {

// A periodic ticker on the monotonic clock. Ticks lie on a fixed grid from construction
// (start + n * period). At most one tick waits undelivered; ticks that fall due while one is
// waiting are dropped, not queued or made up later.
//
// Used by one thread.
class Ticker {
 public:
  explicit Ticker(std::chrono::steady_clock::duration period);

  // Blocks until the next tick is due and consumes it. Returns the grid time of that tick.
  std::chrono::steady_clock::time_point WaitNextTick();

 private:
  std::chrono::steady_clock::duration period_;
  std::chrono::steady_clock::time_point start_;
  long long delivered_ = 0;  // grid index of the last tick handed out
};

// Starts `start_run` once, then creates a ticker with `period` and starts it again on every
// tick, for ever. `start_run` must not block: it hands the work to a new task. When `ticks` is
// set the loop ends after that many ticks (tests only).
void RunSchedule(const std::function<void()>& start_run, std::chrono::steady_clock::duration period,
                 long long ticks = -1);

}  // namespace vantrel
