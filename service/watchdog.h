// The service's watchdog pings (systemd's WATCHDOG=1). They come from the schedule's own thread,
// so they stop when the schedule stops, and only while the runs make progress (RunProgress), so
// that systemd also restarts a service whose runs are stuck behind a blocked one.
#pragma once

#include <chrono>
#include <functional>

#include "service/run_progress.h"
#include "service/schedule.h"

namespace vantrel {

// The interval between pings for systemd's watchdog timeout `watchdog_usec` (the text of
// WATCHDOG_USEC, in microseconds): half of it, at most `period`. Without a valid value: `period`.
std::chrono::steady_clock::duration WatchdogPingInterval(
    const char* watchdog_usec, std::chrono::steady_clock::duration period);

class Watchdog {
 public:
  // `ping` sends one ping and must not block. REQUIRES: `progress` outlives the watchdog;
  // every > 0.
  Watchdog(RunProgress& progress, std::function<void()> ping,
           std::chrono::steady_clock::duration every);

  // Pings when the runs make progress; otherwise stays silent, so that systemd restarts the
  // service once its watchdog timeout has passed.
  void PingIfHealthy();

  // The schedule's tick source: waits for each tick of `ticker`, calling PingIfHealthy after the
  // tick and every `every` while waiting for it. `clock` must be the ticker's. Never ends.
  TickSource Ticks(Ticker& ticker, MonotonicClock& clock);

 private:
  RunProgress& progress_;
  std::function<void()> ping_;
  std::chrono::steady_clock::duration every_;
};

}  // namespace vantrel
