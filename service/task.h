// Concurrent tasks that nobody waits for.
#pragma once

#include <functional>

namespace vantrel {

// Runs `work` at once on a thread of its own, concurrently with everything else, and returns
// without waiting. The thread is new, or one whose earlier task has finished and that waits for
// the next (one such thread is kept: it carries OpenSSL's per-thread state, such as its random
// generators, from run to run instead of building and freeing it each time). Returns false,
// without running `work`, when no thread can be had (the platform's resources are exhausted).
// `work` and what it holds are destroyed on that thread as soon as it returns.
bool StartDetached(std::function<void()> work);

}  // namespace vantrel
