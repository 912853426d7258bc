#pragma once
// The notification convention: named notifications, delivered to every observer of the name on
// the posting thread, in registration order. Each class has its own name prefix
// ("notify.<Class>."), so an observer can tell notifications apart by exact name (is) or by the
// class that defines them (isKindOf).
//
// Observers are not owned: one must unobserve before it goes away. Thread-safe: mutex_ guards the
// registrations; delivery walks a copy taken under the lock, outside it.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace qx {

struct Notification {
  std::string name;
  std::shared_ptr<void> object;  // the sender, when it gives itself
  Value userInfo;

  bool is(std::string_view other) const { return name == other; }
  bool isKindOf(std::string_view prefix) const { return name.starts_with(prefix); }
};

class NotificationObserver {
 public:
  // Leaves the default centre, as a safety net for observers that forgot to.
  virtual ~NotificationObserver();
  virtual void handleNotification(const Notification& /*notification*/) {}
};

// "notify.<className>.": the prefix of the notification names that a class defines.
inline std::string notificationPrefix(std::string_view className) {
  return "notify." + std::string(className) + ".";
}

class NotificationCenter {
 public:
  // The default centre; created on first use; one per Services (core/services.h).
  static NotificationCenter& defaultCenter();

  // Registering the same observer for the same name twice keeps one registration.
  void observe(NotificationObserver* observer, std::string_view name);
  void unobserve(NotificationObserver* observer, std::string_view name);
  void unobserveAll(NotificationObserver* observer);

  void post(const Notification& notification);
  void postName(std::string_view name, std::shared_ptr<void> object = nullptr, Value userInfo = {});

 private:
  struct Registration {
    NotificationObserver* observer;
    std::string name;
  };
  std::mutex mutex_;
  std::vector<Registration> registrations_;  // guarded by mutex_
};

}  // namespace qx
