#include "service/task.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace vantrel {
namespace {

// A finished task's thread waits here for the next task. At most one waits, so one slot holds
// the task handed to it.
struct IdleThread {
  std::mutex mutex;
  std::condition_variable handed_over;
  bool waiting = false;        // guarded by mutex: a thread waits and nothing is handed yet
  std::function<void()> next;  // guarded by mutex: the task handed to the waiting thread
};

// The process's one idle thread, as process-wide as the threads themselves. Never destroyed:
// the waiting thread uses it while the process exits.
IdleThread& idleThread() {
  static IdleThread& idle = *new IdleThread;
  return idle;
}

void serveTasks(std::function<void()> work) {
  IdleThread& idle = idleThread();
  for (;;) {
    work();
    work = nullptr;
    std::unique_lock lock(idle.mutex);
    if (idle.waiting || idle.next) return;  // another thread already waits: this one ends
    idle.waiting = true;
    idle.handed_over.wait(lock, [&] { return !idle.waiting; });
    work = std::move(idle.next);
    idle.next = nullptr;
  }
}

}  // namespace

bool StartDetached(std::function<void()> work) {
  IdleThread& idle = idleThread();
  {
    std::lock_guard lock(idle.mutex);
    if (idle.waiting) {
      idle.next = std::move(work);
      idle.waiting = false;
      idle.handed_over.notify_one();
      return true;
    }
  }
  try {
    std::thread(serveTasks, std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace vantrel
