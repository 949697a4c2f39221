// Concurrent tasks that nobody waits for.
#pragma once

#include <functional>

namespace vantrel {

// Runs `work` on a new detached thread. Returns false, without running `work`, when the thread
// cannot be created (the platform's resources are exhausted).
bool StartDetached(std::function<void()> work);

}  // namespace vantrel
