#include "service/task.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

using ::testing::SizeIs;
using namespace std::chrono_literals;

// Waits, bounded, until `done` holds, checking every few milliseconds.
template <typename Predicate>
bool eventually(Predicate done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Tasks of this file run so far on the current thread.
thread_local int tasks_served_here = 0;

struct TaskThread {
  std::thread::id id;
  int tasks_served;  // by this thread so far, this task included
};

// Threads of this process.
std::size_t processThreads() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// Tasks that ran together: the threads they ran on, and the threads of the process while all of
// them were running.
struct Together {
  std::vector<TaskThread> threads;
  std::size_t process_threads = 0;
};

// Starts `count` tasks that each wait until all of them have begun, so they must run at once
// (empty threads when they did not all begin within the bound).
Together runTogether(int count) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    int begun = 0;
    int ended = 0;
    Together together;
  };
  auto shared = std::make_shared<Shared>();
  for (int i = 0; i < count; ++i) {
    const bool started = StartDetached([shared, count] {
      std::unique_lock lock(shared->mutex);
      ++shared->begun;
      shared->together.threads.push_back({std::this_thread::get_id(), ++tasks_served_here});
      // The last to begin counts the threads while every task is still running.
      if (shared->begun == count) shared->together.process_threads = processThreads();
      shared->changed.notify_all();
      shared->changed.wait_for(lock, 10s, [&] { return shared->begun == count; });
      ++shared->ended;
      shared->changed.notify_all();
    });
    EXPECT_TRUE(started);
  }
  std::unique_lock lock(shared->mutex);
  const bool all = shared->changed.wait_for(lock, 20s, [&] { return shared->ended == count; });
  if (!all || shared->begun != count) return {};
  return shared->together;
}

// Threads that ran at the same time are distinct; returns how many had served a task before.
int distinctThreadsAndReused(const std::vector<TaskThread>& threads) {
  std::set<std::thread::id> ids;
  int reused = 0;
  for (const TaskThread& thread : threads) {
    ids.insert(thread.id);
    if (thread.tasks_served > 1) ++reused;
  }
  EXPECT_EQ(ids.size(), threads.size());
  return reused;
}

TEST(ConcurrentTaskTest, EveryTaskRunsAtOnceOnAThreadOfItsOwn) {
  // Two tasks first, so that whatever the runtime starts with the first thread (a sanitizer's
  // helper) is there before counting: while both run, the process has its other threads and
  // these two. Once they have finished, one of the two ends and the other waits for the next
  // task (a thread ends only when another already waits).
  const Together warm_up = runTogether(2);
  ASSERT_THAT(warm_up.threads, SizeIs(2));
  const std::size_t others = warm_up.process_threads - 2;
  ASSERT_TRUE(eventually([&] { return processThreads() == others + 1; }));

  // The waiting thread takes one of the next tasks; the others get new threads, all at once.
  const Together first = runTogether(3);
  ASSERT_THAT(first.threads, SizeIs(3));
  EXPECT_EQ(first.process_threads, others + 3);
  EXPECT_EQ(distinctThreadsAndReused(first.threads), 1);
  // One finished thread stays to serve the next task; the others end.
  EXPECT_TRUE(eventually([&] { return processThreads() == others + 1; }));

  // The thread that stayed takes one of the next tasks again.
  const Together second = runTogether(3);
  ASSERT_THAT(second.threads, SizeIs(3));
  EXPECT_EQ(distinctThreadsAndReused(second.threads), 1);
  EXPECT_TRUE(eventually([&] { return processThreads() == others + 1; }));
}

TEST(ConcurrentTaskTest, ATaskIsDestroyedWhenItReturns) {
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = token;
  ASSERT_TRUE(StartDetached([token = std::move(token)] { ++*token; }));
  // Its thread stays to wait for the next task, but holds nothing of this one.
  EXPECT_TRUE(eventually([&] { return watch.expired(); }));
}

}  // namespace
}  // namespace vantrel
