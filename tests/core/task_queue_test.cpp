/*
 * Tests QXTaskQueue: the shared instance and its default queue name, background work on its serial
 * queue, delays given in milliseconds, and foreground work. The sandbox's runUntil pumps the main
 * loop on the test thread, which is why foreground blocks are expected on that thread. A busy
 * serial queue holds back delayed work that falls due behind it.
 */
#include "core/task_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "support/sandbox_platform.h"

using namespace std::chrono_literals;

namespace qx {
namespace {

TEST(TaskQueue, SharedInstanceIsTheNamedSerialQueue) {
  test::SandboxPlatform sandbox;
  EXPECT_EQ(&QXTaskQueue::sharedInstance(), &QXTaskQueue::sharedInstance());
  // An empty name falls back to the shared instance's default name, while a non-empty name is used
  // as given.
  EXPECT_EQ(QXTaskQueue::sharedInstance().backQueue().name(), "com.zanbo.taskQueue");
  EXPECT_EQ(QXTaskQueue("").backQueue().name(), "com.zanbo.taskQueue");
  EXPECT_EQ(QXTaskQueue("com.zanbo.engineTaskQueue").backQueue().name(),
            "com.zanbo.engineTaskQueue");
}

// Background work runs one at a time in queue order, delayed work by due time and never early,
// and foreground work on the thread that runs the main queue.
TEST(TaskQueue, OrdersBackgroundDelayedAndForegroundWork) {
  test::SandboxPlatform sandbox;
  auto& queue = QXTaskQueue::sharedInstance();
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  std::mutex mutex;
  std::vector<std::string> background, foreground;
  std::vector<Clock::duration> delayedAfter;
  auto note = [&](std::vector<std::string>& list, std::string what) {
    std::lock_guard lock(mutex);
    list.push_back(std::move(what));
  };
  auto mainThread = std::this_thread::get_id();
  bool allOnMain = true;
  // Delayed work is queued first and in reverse due order. The expected lists show that background
  // work runs 1, 2, then delayed blocks by due time, and that "now" runs before +40 in the
  // foreground.
  queue.backgroundWithDelay(60, [&] { note(background, "+60"); });
  queue.backgroundWithDelay(20, [&] {
    note(background, "+20");
    std::lock_guard lock(mutex);
    // delayedAfter records the time elapsed since start, so the test can check that delayed work
    // did not run before its delay.
    delayedAfter.push_back(Clock::now() - start);
  });
  queue.background([&] { note(background, "1"); });
  queue.background([&] { note(background, "2"); });
  queue.foregroundWithDelay(40, [&] {
    // The id is compared with the test thread's, because sandbox.runUntil pumps the main queue on
    // this thread.
    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
    note(foreground, "+40");
    std::lock_guard lock(mutex);
    delayedAfter.push_back(Clock::now() - start);
  });
  queue.foreground([&] {
    allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
    note(foreground, "now");
  });
  ASSERT_TRUE(sandbox.runUntil([&] {
    std::lock_guard lock(mutex);
    return background.size() == 4 && foreground.size() == 2;
  }));
  EXPECT_TRUE(allOnMain);
  EXPECT_EQ(background, (std::vector<std::string>{"1", "2", "+20", "+60"}));
  EXPECT_EQ(foreground, (std::vector<std::string>{"now", "+40"}));
  ASSERT_EQ(delayedAfter.size(), 2u);
  // The two elapsed times may be recorded in either order. The smaller one must cover the 20 ms
  // delay and the larger one the 40 ms delay.
  EXPECT_GE(std::min(delayedAfter[0], delayedAfter[1]), 20ms);
  EXPECT_GE(std::max(delayedAfter[0], delayedAfter[1]), 40ms);
}

// A delayed block that falls due while the serial queue is busy waits for the running block.
TEST(TaskQueue, DelayedWorkWaitsBehindABusySerialQueue) {
  test::SandboxPlatform sandbox;
  QXTaskQueue queue("test.busy");
  std::atomic<bool> release{false}, blockerDone{false}, delayedRan{false}, sawBlockerDone{false};
  // The block spins until the loop task at 30 ms releases it, so the 1 ms delayed block falls due
  // while this one still runs.
  queue.background([&] {
    while (!release) std::this_thread::yield();
    blockerDone = true;
  });
  queue.backgroundWithDelay(1, [&] {
    sawBlockerDone = blockerDone.load();
    delayedRan = true;
  });
  sandbox.loop().postDelayed(30ms, [&] { release = true; });
  ASSERT_TRUE(sandbox.runUntil([&] { return delayedRan.load(); }));
  // The delayed block must see the blocker finished, which shows it ran after the blocker rather
  // than alongside it.
  EXPECT_TRUE(sawBlockerDone);
}

}  // namespace
}  // namespace qx
