/*
 * Keeps a mutex-guarded list of (observer, name) registrations, at most one per pair. post copies
 * the matching observers under the lock and calls them after releasing it, so handlers may
 * observe, unobserve or post without deadlocking. Destroyed observers remove themselves from the
 * default center.
 */
#include "core/notification_center.h"

#include <algorithm>

#include "core/services.h"

namespace qx {

NotificationObserver::~NotificationObserver() {
  NotificationCenter::defaultCenter().unobserveAll(this);
}

NotificationCenter& NotificationCenter::defaultCenter() {
  // There is one center per Services, made on first use.
  return *qx::services().shared<NotificationCenter>([] { return new NotificationCenter(); });
}

void NotificationCenter::observe(NotificationObserver* observer, std::string_view name) {
  // A null observer is ignored.
  if (!observer) return;
  std::lock_guard lock(mutex_);
  bool known =
      std::any_of(registrations_.begin(), registrations_.end(),
                  [&](const Registration& r) { return r.observer == observer && r.name == name; });
  // A repeated registration is dropped, so an observer is called once per post.
  if (!known) registrations_.push_back({observer, std::string(name)});
}

void NotificationCenter::unobserve(NotificationObserver* observer, std::string_view name) {
  std::lock_guard lock(mutex_);
  std::erase_if(registrations_,
                [&](const Registration& r) { return r.observer == observer && r.name == name; });
}

void NotificationCenter::unobserveAll(NotificationObserver* observer) {
  std::lock_guard lock(mutex_);
  // This removes the observer for every name.
  std::erase_if(registrations_, [&](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<NotificationObserver*> targets;
  {
    std::lock_guard lock(mutex_);
    // Observers are called in the order they registered.
    for (const auto& r : registrations_)
      if (r.name == notification.name) targets.push_back(r.observer);
  }
  for (NotificationObserver* observer : targets) observer->handleNotification(notification);
}

void NotificationCenter::postName(std::string_view name, std::shared_ptr<void> object,
                                  Value userInfo) {
  post(Notification{std::string(name), std::move(object), std::move(userInfo)});
}

}  // namespace qx
