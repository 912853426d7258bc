/*
 * Checks ObserverList, which calls the observers of a typed interface in the order they were
 * added, and NotificationCenter, which delivers notifications by name until an observer
 * unobserves. The observers here append to a shared log, so the tests compare the exact order and
 * content of the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/observer_list.h"
#include "core/notification_center.h"

namespace qx {
namespace {

// A typed observer interface: operations do nothing unless an observer implements them.
class DownloadEvents {
 public:
  virtual ~DownloadEvents() = default;
  virtual void started(std::vector<std::string>&) {}
  virtual void finished(std::vector<std::string>&) {}
};

// Logs both operations under its name, while StartOnly keeps the default finished, which logs
// nothing.
class Both : public DownloadEvents {
 public:
  explicit Both(std::string name) : name_(std::move(name)) {}
  void started(std::vector<std::string>& log) override { log.push_back(name_ + ".started"); }
  void finished(std::vector<std::string>& log) override { log.push_back(name_ + ".finished"); }

 private:
  std::string name_;
};

class StartOnly : public DownloadEvents {
 public:
  void started(std::vector<std::string>& log) override { log.push_back("startOnly.started"); }
};

TEST(ObserverList, CallsInRegistrationOrderSkippingThoseWithoutTheOperation) {
  ObserverList<DownloadEvents> list;
  auto a = std::make_shared<Both>("a"), b = std::make_shared<Both>("b");
  auto start = std::make_shared<StartOnly>();
  // Registration order is b, startOnly, a, and each notify follows it.
  EXPECT_TRUE(list.add(b));
  EXPECT_TRUE(list.add(start));
  EXPECT_TRUE(list.add(a));
  // Adding a registered observer or null returns false and leaves the order unchanged.
  EXPECT_FALSE(list.add(b));
  EXPECT_FALSE(list.add(nullptr));
  std::vector<std::string> log;
  list.notify([&](DownloadEvents& o) { o.started(log); });
  list.notify([&](DownloadEvents& o) { o.finished(log); });
  EXPECT_EQ(log, (std::vector<std::string>{"b.started", "startOnly.started", "a.started",
                                           "b.finished", "a.finished"}));
  list.remove(start.get());
  // Removing an observer that is no longer in the list has no effect.
  list.remove(start.get());
  list.remove(a.get());
  list.remove(b.get());
  EXPECT_TRUE(list.empty());
}

class Recorder : public NotificationObserver {
 public:
  void handleNotification(const Notification& n) override {
    // A missing "k" reads as an empty string, as "other:" below shows.
    seen.push_back(n.name + ":" + n.userInfo["k"].asString());
  }
  std::vector<std::string> seen;
};

TEST(NotificationCenter, DeliversByNameUntilUnobserved) {
  NotificationCenter center;
  Recorder first, second;
  std::string changed = notificationPrefix("QXDownloadEngine") + "changed";
  EXPECT_EQ(changed, "notify.QXDownloadEngine.changed");
  // Observing the same name twice still delivers only once.
  center.observe(&first, changed);
  center.observe(&first, changed);
  center.observe(&second, changed);
  center.observe(&second, "other");
  center.postName(changed, nullptr, Map{{"k", "1"}});
  center.postName("other");
  // unobserve stops one name for one observer, while unobserveAll stops every name.
  center.unobserve(&first, changed);
  center.postName(changed, nullptr, Map{{"k", "2"}});
  center.unobserveAll(&second);
  center.postName(changed);
  EXPECT_EQ(first.seen, std::vector<std::string>{changed + ":1"});
  EXPECT_EQ(second.seen, (std::vector<std::string>{changed + ":1", "other:", changed + ":2"}));

  Notification n{changed, nullptr, {}};
  EXPECT_TRUE(n.is(changed));
  EXPECT_FALSE(n.is(notificationPrefix("QXDownloadEngine")));
  // isKindOf matches the prefix with its trailing dot, so a prefix for a shorter class name does
  // not match.
  EXPECT_TRUE(n.isKindOf(notificationPrefix("QXDownloadEngine")));
  EXPECT_FALSE(n.isKindOf(notificationPrefix("QXDownload")));
}

}  // namespace
}  // namespace qx
