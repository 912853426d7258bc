#include "core/ticker.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "support/sandbox_platform.h"

namespace qx {
namespace {

class Counter : public TickObserver {
 public:
  void handleTick(double elapsed) override { ticks.push_back(elapsed); }
  std::vector<double> ticks;
};

// Intervals are measured on the platform clock, which the test moves by hand: with a receiver of
// every firing, the firings come every 0.1 s, and each receiver is served once its own interval
// has passed.
TEST(Ticker, ServesEachReceiverAtItsOwnInterval) {
  test::SandboxPlatform sandbox;
  Counter everyFiring, everySecond;
  everySecond.setTickerInterval(1.0);
  everyFiring.observeTick();
  everySecond.observeTick();
  EXPECT_TRUE(QXTicker::sharedInstance().isRunning());
  ASSERT_TRUE(sandbox.runUntil([&] { return everyFiring.ticks.size() >= 2; }));
  EXPECT_TRUE(everySecond.ticks.empty());

  sandbox.clock().advance(0.6);
  size_t before = everyFiring.ticks.size();
  ASSERT_TRUE(sandbox.runUntil([&] { return everyFiring.ticks.size() > before + 1; }));
  EXPECT_TRUE(everySecond.ticks.empty());

  sandbox.clock().advance(0.5);
  ASSERT_TRUE(sandbox.runUntil([&] { return !everySecond.ticks.empty(); }));
  EXPECT_NEAR(everySecond.ticks[0], 1.1, 1e-9);
  EXPECT_NEAR(everyFiring.ticks.back(), 0.5, 1e-9);
  // Served once per interval, not at every firing after it.
  before = everyFiring.ticks.size();
  ASSERT_TRUE(sandbox.runUntil([&] { return everyFiring.ticks.size() > before + 2; }));
  EXPECT_EQ(everySecond.ticks.size(), 1u);
  everyFiring.unobserveTick();
  everySecond.unobserveTick();
}

// An idle client is not woken ten times a second for a receiver that is due every 2 s: the next
// firing is when the next receiver is due, and never sooner than 0.1 s.
TEST(Ticker, SleepsUntilTheNextReceiverIsDue) {
  test::SandboxPlatform sandbox;
  const auto& ticker = QXTicker::sharedInstance();
  const double start = sandbox.clock().monotonicSeconds();
  Counter slow;
  slow.setTickerInterval(2.0);
  slow.observeTick();
  ASSERT_TRUE(sandbox.runUntil([&] { return ticker.nextFiring() > start; }));
  EXPECT_DOUBLE_EQ(ticker.nextFiring(), start + 2.0);

  Counter everyFiring;
  everyFiring.observeTick();
  ASSERT_TRUE(sandbox.runUntil([&] { return everyFiring.ticks.size() >= 2; }));
  EXPECT_DOUBLE_EQ(ticker.nextFiring(), start + 0.1);
  everyFiring.unobserveTick();
  ASSERT_TRUE(sandbox.runUntil([&] { return ticker.nextFiring() == start + 2.0; }));

  sandbox.clock().advance(2.0);
  ASSERT_TRUE(sandbox.runUntil([&] { return !slow.ticks.empty(); }));
  EXPECT_DOUBLE_EQ(slow.ticks[0], 2.0);
  EXPECT_DOUBLE_EQ(ticker.nextFiring(), start + 4.0);
  slow.unobserveTick();
}

TEST(Ticker, StopsWhenTheLastReceiverLeavesAndDropsTheirPendingTicks) {
  test::SandboxPlatform sandbox;
  Counter a, b;
  a.observeTick();
  b.observeTick();
  ASSERT_TRUE(sandbox.runUntil([&] { return !a.ticks.empty(); }));
  a.unobserveTick();
  EXPECT_TRUE(QXTicker::sharedInstance().isRunning());
  size_t aTicks = a.ticks.size();
  size_t bTicks = b.ticks.size();
  ASSERT_TRUE(sandbox.runUntil([&] { return b.ticks.size() > bTicks + 1; }));
  EXPECT_EQ(a.ticks.size(), aTicks);
  b.unobserveTick();
  EXPECT_FALSE(QXTicker::sharedInstance().isRunning());
  EXPECT_EQ(QXTicker::sharedInstance().nextFiring(), std::numeric_limits<double>::infinity());
  // Ticks queued before it left run before a task posted now, and are dropped.
  bTicks = b.ticks.size();
  bool drained = false;
  platform().mainQueue->post([&] { drained = true; });
  ASSERT_TRUE(sandbox.runUntil([&] { return drained; }));
  EXPECT_EQ(b.ticks.size(), bTicks);
  // A new receiver starts it again, with a firing at once.
  a.observeTick();
  ASSERT_TRUE(
      sandbox.runUntil([&] { return a.ticks.size() > aTicks; }, std::chrono::milliseconds(50)));
  a.unobserveTick();
}

// A receiver that goes away without leaving is taken off the list by its destructor, so neither
// the pending firing nor a queued tick reaches freed memory (the sanitizer build checks this).
TEST(Ticker, ReceiverDestroyedWithoutLeavingIsDropped) {
  test::SandboxPlatform sandbox;
  Counter survivor;
  survivor.observeTick();
  ASSERT_TRUE(sandbox.runUntil([&] { return !survivor.ticks.empty(); }));
  auto gone = std::make_unique<Counter>();
  gone->observeTick();
  gone.reset();
  size_t before = survivor.ticks.size();
  ASSERT_TRUE(sandbox.runUntil([&] { return survivor.ticks.size() > before + 2; }));
  survivor.unobserveTick();
  EXPECT_FALSE(QXTicker::sharedInstance().isRunning());
}

}  // namespace
}  // namespace qx
