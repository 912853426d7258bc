/*
 * Exercises the run loop and dispatch queues: the order of immediate and delayed tasks on one
 * loop, timer cancellation, bounded runs, waits on threads outside any loop, serial execution on a
 * named queue, and waitForIdleQueues across queues. Each test builds its own RunLoop and waits
 * through runUntil, which returns false when its bound passes before the predicate holds. The
 * dispatch queue tests read their results through such a loop too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "core/dispatch_queue.h"
#include "core/run_loop.h"
#include "platform/clock.h"

using namespace std::chrono_literals;

namespace qx {
namespace {

TEST(RunLoop, RunsPostedTasksInOrderAndDelayedOnesByDueTime) {
  RunLoop loop;
  std::vector<int> order;
  // Delayed tasks are posted first and out of due order. The expected order shows that immediate
  // tasks run before any delayed one, and that delayed ones run by due time (10 ms before 30 ms)
  // rather than by posting order.
  loop.postDelayed(30ms, [&] { order.push_back(4); });
  loop.postDelayed(10ms, [&] { order.push_back(3); });
  loop.post([&] { order.push_back(1); });
  loop.post([&] { order.push_back(2); });
  // The 2 s bound only limits a hang. A false return stops the test before it compares a partial
  // order.
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 4; }, 2s));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(RunLoop, CancelledTimerNeverFires) {
  RunLoop loop;
  bool fired = false, later = false;
  TimerId id = loop.postDelayed(5ms, [&] { fired = true; });
  // The timer is cancelled before the loop runs at all. Reaching the later 20 ms task shows that
  // the 5 ms due time has passed without the cancelled task firing.
  loop.cancel(id);
  loop.postDelayed(20ms, [&] { later = true; });
  ASSERT_TRUE(loop.runUntil([&] { return later; }, 2s));
  EXPECT_FALSE(fired);
}

TEST(RunLoop, DelayedWorkComesDueWhenAManualClockMoves) {
  RunLoop loop;
  ManualClock clock;
  bool fired = false;
  loop.postDelayed(std::chrono::hours(1), [&] { fired = true; });
  clock.advance(3600);
  EXPECT_TRUE(loop.runUntil([&] { return fired; }, 5s));
}

TEST(RunLoop, RunUntilGivesUpAtItsBound) {
  RunLoop loop;
  // The predicate never holds, so runUntil must return false once its 20 ms bound passes.
  EXPECT_FALSE(loop.runUntil([] { return false; }, 20ms));
}

// A thread that runs no loop sleeps until the core did something: a main-queue task, or a wake
// from code outside the queues. Were it woken by neither, it would return false at its bound.
TEST(RunLoop, AWaitOutsideTheLoopWakesOnMainQueueTasksAndExplicitWakes) {
  RunLoop loop;
  // The loop runs on its own thread so that the waiter thread below is outside it. quit() at the
  // end is what lets run() return for the join.
  std::thread main([&] { loop.run(); });
  std::atomic<bool> setByTask{false}, setByThread{false};
  std::thread waiter([&] {
    EXPECT_TRUE(RunLoop::waitOutsideLoop([&] { return setByTask.load(); }, 20s));
    EXPECT_TRUE(RunLoop::waitOutsideLoop([&] { return setByThread.load(); }, 20s));
    // Nothing sets this condition, so the wait can only end at its 20 ms bound and return false.
    EXPECT_FALSE(RunLoop::waitOutsideLoop([] { return false; }, 20ms));
  });
  loop.post([&] { setByTask = true; });
  // This thread sets the flag and then wakes the waiters explicitly, posting nothing to any queue.
  // Only the explicit wake can end the second wait early.
  std::thread([&] {
    setByThread = true;
    RunLoop::wakeWaitingLoops();
  }).join();
  waiter.join();
  loop.quit();
  main.join();
}

TEST(DispatchQueue, SerialQueueRunsOneAtATimeInQueueOrderWithDelaysHonoured) {
  DispatchQueue queue("test.serial");
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> running{0}, maxRunning{0};
  auto record = [&](int n) {
    return [&, n] {
      // running counts the tasks inside the body at once, and maxRunning keeps the highest count
      // seen. A final value of 1 shows that no two tasks overlapped.
      int now = ++running;
      maxRunning = std::max(maxRunning.load(), now);
      {
        std::lock_guard lock(mutex);
        order.push_back(n);
      }
      --running;
    };
  };
  // It is queued before the three immediate tasks but is due 20 ms later, so it is expected last.
  queue.asyncAfter(20ms, record(3));
  for (int i = 0; i < 3; ++i) queue.async(record(i));
  // The mutex guards order because the tasks may push to it while the predicate reads it.
  RunLoop loop;
  ASSERT_TRUE(loop.runUntil(
      [&] {
        std::lock_guard lock(mutex);
        return order.size() == 4;
      },
      2s));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(maxRunning.load(), 1);
}

TEST(DispatchQueue, WaitForIdleQueuesCoversWorkThatPostsToAnotherQueue) {
  DispatchQueue first("test.first"), second("test.second");
  std::atomic<bool> secondRan{false};
  std::atomic<bool> release{false};
  // The task spins until release is set, so first still has running work when the short wait below
  // is tried.
  first.async([&] {
    while (!release) std::this_thread::yield();
    second.async([&] { secondRan = true; });
  });
  first.asyncAfter(std::chrono::hours(1), [] {});  // not due: does not count
  // first's task is still spinning, so the queues are not idle and the 20 ms wait reports false.
  EXPECT_FALSE(waitForIdleQueues(20ms));
  release = true;
  // After release, first's task posts to second. The wait returns true only after that posted task
  // has also run, which the next check confirms.
  EXPECT_TRUE(waitForIdleQueues(5s));
  EXPECT_TRUE(secondRan);
}

TEST(DispatchQueue, WaitForIdleQueuesLetsATaskCreateAQueue) {
  DispatchQueue first("test.first");
  std::atomic<bool> created{false};
  // Creating and destroying a queue inside a running task must not stop waitForIdleQueues from
  // completing.
  first.async([&] {
    DispatchQueue made("test.made");
    created = true;
  });
  EXPECT_TRUE(waitForIdleQueues(5s));
  EXPECT_TRUE(created);
}

}  // namespace
}  // namespace qx
