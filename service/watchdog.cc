#include "service/watchdog.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace vantrel {

std::chrono::steady_clock::duration WatchdogPingInterval(
    const char* watchdog_usec, std::chrono::steady_clock::duration period) {
  if (watchdog_usec == nullptr || *watchdog_usec < '0' || *watchdog_usec > '9') return period;
  errno = 0;
  char* end = nullptr;
  const unsigned long long usec = std::strtoull(watchdog_usec, &end, 10);
  if (errno != 0 || *end != '\0' || usec < 2) return period;
  // Far beyond any period: no need to convert what cannot be shorter.
  if (usec / 2 > 86'400'000'000ULL) return period;
  const std::chrono::microseconds half(static_cast<long long>(usec / 2));
  return std::min<std::chrono::steady_clock::duration>(half, period);
}

Watchdog::Watchdog(RunProgress& progress, std::function<void()> ping,
                   std::chrono::steady_clock::duration every)
    : progress_(progress), ping_(std::move(ping)), every_(every) {}

void Watchdog::PingIfHealthy() {
  if (progress_.Healthy()) ping_();
}

TickSource Watchdog::Ticks(Ticker& ticker, MonotonicClock& clock) {
  return [this, &ticker, &clock] {
    while (!ticker.WaitNextTickUntil(clock.Now() + every_)) PingIfHealthy();
    PingIfHealthy();
    return true;
  };
}

}  // namespace vantrel
