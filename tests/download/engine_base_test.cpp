/*
 * Tests for QXEngineBase's observer list, using an observer with two operations. Registered
 * observers are notified in registration order, and then the delegate set by setDelegate. A
 * duplicate or null registration returns false. An observer may remove itself mid-notification
 * without the next one being skipped. Every instantiation of the engine shares one task queue.
 */
#include "apps/engine_base.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PingObserver : public virtual qx::EngineObserver {
 public:
  // Both operations default to doing nothing, so an observer that overrides only ping adds nothing
  // on pong.
  virtual void ping(std::vector<std::string>&) {}
  virtual void pong(std::vector<std::string>&) {}
};

class Engine : public QXEngineBase<PingObserver> {};

class Named : public PingObserver {
 public:
  explicit Named(std::string name) : name_(std::move(name)) {}
  void ping(std::vector<std::string>& calls) override { calls.push_back(name_); }

 private:
  std::string name_;
};

TEST(EngineBase, ObserversInRegistrationOrderThenTheDelegateEachOnce) {
  Engine engine;
  auto a = std::make_shared<Named>("a"), b = std::make_shared<Named>("b");
  Named core("core");
  // core is held by a raw pointer as the delegate and is notified after the registered observers.
  engine.setDelegate(&core);
  EXPECT_TRUE(engine.registerDelegate(b));
  EXPECT_TRUE(engine.registerDelegate(a));
  // Registering b again returns false and leaves the order as b, a.
  EXPECT_FALSE(engine.registerDelegate(b));
  EXPECT_FALSE(engine.registerDelegate(nullptr));

  std::vector<std::string> calls;
  engine.performDelegates([&](PingObserver& o) { o.ping(calls); });
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "a", "core"}));

  // An operation an observer does not implement is skipped for it.
  calls.clear();
  engine.performDelegates([&](PingObserver& o) { o.pong(calls); });
  EXPECT_TRUE(calls.empty());

  engine.removeDelegate(b.get());
  calls.clear();
  engine.performDelegates([&](PingObserver& o) { o.ping(calls); });
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "core"}));
}

TEST(EngineBase, AnObserverMayRemoveItselfWhileBeingNotified) {
  Engine engine;
  struct Leaving : PingObserver {
    Engine* engine;
    void ping(std::vector<std::string>& calls) override {
      calls.push_back("leaving");
      engine->removeDelegate(this);
    }
  };
  auto leaving = std::make_shared<Leaving>();
  leaving->engine = &engine;
  engine.registerDelegate(leaving);
  engine.registerDelegate(std::make_shared<Named>("stays"));

  std::vector<std::string> calls;
  engine.performDelegates([&](PingObserver& o) { o.ping(calls); });
  engine.performDelegates([&](PingObserver& o) { o.ping(calls); });
  // "stays" is called in the first round even though "leaving" removed itself just before it. In
  // the second round "leaving" is gone.
  EXPECT_EQ(calls, (std::vector<std::string>{"leaving", "stays", "stays"}));
}

TEST(EngineBase, EveryEngineSharesOneSerialTaskQueue) {
  EXPECT_EQ(&Engine::engineTaskQueue(), &qx::engineTaskQueue());
  EXPECT_EQ(Engine::engineTaskQueue().backQueue().name(), "com.zanbo.engineTaskQueue");
}

}  // namespace
