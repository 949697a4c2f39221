// A bounded wait for a condition that nothing signals: checks it every millisecond until it
// holds or `limit` has passed.
#pragma once

#include <chrono>
#include <thread>

namespace vantrel::testing {

// True as soon as `ready()` is; false when it still is not after `limit`.
template <typename Ready>
bool WaitUntil(Ready ready, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vantrel::testing
