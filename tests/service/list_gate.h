// A provider paced by the test: every "Record.List" post waits at the gate, once it has come,
// until the test opens the gate for it, so that a test on the manual clock decides when each list
// is answered. The gate also keeps which of the runs that the test numbered are in flight and
// which one sent the list that waits, so that the test can wait, under one lock, until the runs
// have come to rest before it moves time on. Other requests pass at once. Every wait is bounded
// (ten seconds). Safe to use from several threads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "service/schedule.h"
#include "tests/testing/exchange_wrapper.h"

namespace vantrel::testing {

class ListGate : public HttpExchangeWrapper {
 public:
  using Clock = std::chrono::steady_clock;

  // A list waiting at the gate: the run that posted it, and the time it came.
  struct Held {
    int run;
    Clock::time_point since;
    std::uint64_t ticket;  // the order of arrival
  };

  struct State {
    std::set<int> in_flight;  // the runs started and not yet ended
    std::deque<Held> held;    // the lists waiting, oldest first
  };

  // REQUIRES: `target` and `clock` outlive the gate.
  ListGate(HttpExchange& target, MonotonicClock& clock)
      : HttpExchangeWrapper(target), clock_(clock) {}

  // Counts `run` as in flight, from the thread that starts it; returns how many are.
  std::size_t Started(int run) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.in_flight.insert(run);
    return state_.in_flight.size();
  }

  // Does the work of `run` on the calling thread, its lists held as the run's own, and counts the
  // run as ended when the work returns.
  void Run(int run, const std::function<void()>& work) {
    current_run_ = run;
    work();
    current_run_ = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    state_.in_flight.erase(run);
    changed_.notify_all();
  }

  State Now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }

  // Waits until `rested` holds for the state, which it is asked again whenever a run ends or a list
  // comes; false when it did not within ten seconds.
  bool WaitUntil(const std::function<bool(const State&)>& rested) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return rested(state_); });
  }

  // Lets the oldest waiting list through. REQUIRES: a list waits.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_ = state_.held.front().ticket;
    state_.held.pop_front();
    changed_.notify_all();
  }

  // Lets every list through from now on, so that no run is left waiting when a test ends early.
  void OpenForGood() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_for_good_ = true;
    state_.held.clear();
    changed_.notify_all();
  }

  Result<std::string> PostForm(const std::string& url, const Form& form) override {
    if (url.ends_with("/Record.List")) pass();
    return HttpExchangeWrapper::PostForm(url, form);
  }

 private:
  void pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (open_for_good_) return;
    const std::uint64_t ticket = ++arrivals_;
    state_.held.push_back({current_run_, clock_.Now(), ticket});
    changed_.notify_all();
    if (!changed_.wait_for(lock, std::chrono::seconds(10),
                           [&] { return opened_ >= ticket || open_for_good_; })) {
      ADD_FAILURE() << "a list of run " << current_run_ << " was never let through";
    }
  }

  MonotonicClock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  State state_;                 // guarded by mutex_
  std::uint64_t arrivals_ = 0;  // guarded by mutex_
  std::uint64_t opened_ = 0;    // guarded by mutex_: the ticket of the last list let through
  bool open_for_good_ = false;  // guarded by mutex_
  // The run that the calling thread does (0: none of the test's).
  static inline thread_local int current_run_ = 0;
};

}  // namespace vantrel::testing
