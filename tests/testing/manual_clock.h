// A MonotonicClock that moves only when told to: Advance() stands for work the caller does, and
// a wait moves the time to its end at once, so no test sleeps. `early_wakes` waits end before
// their time, as sleep_until may. Safe to read from several threads.
#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>

#include "service/schedule.h"

namespace vantrel::testing {

class ManualClock final : public MonotonicClock {
 public:
  using Clock = std::chrono::steady_clock;
  // A time far from the steady clock's epoch, so that nothing works by accident.
  static constexpr Clock::time_point kStart = Clock::time_point(std::chrono::hours(1000));

  Clock::time_point Now() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void SleepUntil(Clock::time_point time) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++sleeps_;
    if (early_wakes_ > 0) {
      --early_wakes_;
      now_ = std::max(now_, time - std::chrono::milliseconds(1));
      return;
    }
    now_ = std::max(now_, time);
  }

  void Advance(Clock::duration d) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += d;
  }
  void WakeEarly(int times) {
    std::lock_guard<std::mutex> lock(mutex_);
    early_wakes_ = times;
  }
  int sleeps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
  }

 private:
  std::mutex mutex_;
  Clock::time_point now_ = kStart;
  int early_wakes_ = 0;
  int sleeps_ = 0;
};

}  // namespace vantrel::testing
