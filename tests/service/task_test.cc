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

// Starts `count` tasks that each wait until all of them have begun, so they must run at once,
// and returns the threads they ran on (empty when they did not all begin within the bound).
std::vector<TaskThread> runTogether(int count) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    int begun = 0;
    int ended = 0;
    std::vector<TaskThread> threads;
  };
  auto shared = std::make_shared<Shared>();
  for (int i = 0; i < count; ++i) {
    const bool started = StartDetached([shared, count] {
      std::unique_lock lock(shared->mutex);
      ++shared->begun;
      shared->threads.push_back({std::this_thread::get_id(), ++tasks_served_here});
      shared->changed.notify_all();
      shared->changed.wait_for(lock, 10s, [&] { return shared->begun == count; });
      ++shared->ended;
      shared->changed.notify_all();
    });
    EXPECT_TRUE(started);
  }
  std::unique_lock lock(shared->mutex);
  const bool all = shared->changed.wait_for(lock, 20s, [&] { return shared->ended == count; });
  return all && shared->begun == count ? shared->threads : std::vector<TaskThread>{};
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

// Threads of this process.
std::size_t processThreads() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

TEST(ConcurrentTaskTest, EveryTaskRunsAtOnceOnAThreadOfItsOwn) {
  // One task first, so that whatever the runtime starts with the first thread (a sanitizer's
  // helper) is there before counting; its thread then waits.
  ASSERT_TRUE(StartDetached([] { ++tasks_served_here; }));
  ASSERT_TRUE(eventually([] { return IdleTaskThreads() == 1; }));
  const std::size_t others = processThreads() - 1;
  const std::vector<TaskThread> first = runTogether(3);
  ASSERT_THAT(first, SizeIs(3));
  EXPECT_EQ(distinctThreadsAndReused(first), 1);
  // One finished thread stays to serve the next task; the others end.
  EXPECT_TRUE(eventually([&] { return processThreads() == others + 1; }));
  EXPECT_EQ(IdleTaskThreads(), 1u);

  // The waiting thread takes one of the next tasks; the others get new threads, all at once.
  const std::vector<TaskThread> second = runTogether(3);
  ASSERT_THAT(second, SizeIs(3));
  EXPECT_EQ(distinctThreadsAndReused(second), 1);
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
