/*
 * Implements the registry. reloadAllAppsAsyn starts at most one background reload and folds later
 * requests into reloadAgain_. reload browses the installed applications, swaps the whole map in
 * under mutex_ and then notifies observers. The query methods copy what they return under the same
 * lock. Opening an application goes through the platform launcher with its URL schemes, and
 * isCanOpenApp falls back to a fresh browse when the registry does not know the identifier.
 */
#include "apps/app_browser_engine.h"

#include "apps/mobile_installation.h"
#include "core/dispatch_queue.h"
#include "core/main_bundle.h"
#include "core/services.h"
#include "platform/platform.h"

QXAppBrowserEngine& QXAppBrowserEngine::appBrowserEngine() {
  return *qx::services().shared<QXAppBrowserEngine>([] { return new QXAppBrowserEngine(); });
}

void QXAppBrowserEngine::reloadAllAppsAsyn() {
  {
    std::lock_guard lock(mutex_);
    // A reload is already queued or running, so it is asked to run one more pass instead of a
    // second reload being queued.
    if (loading_) {
      reloadAgain_ = true;
      return;
    }
    loading_ = true;
  }
  qx::globalQueue(qx::QueuePriority::High).async([this] { reload(); });
}

bool QXAppBrowserEngine::isLoading() const {
  std::lock_guard lock(mutex_);
  return loading_;
}

void QXAppBrowserEngine::reload() {
  for (bool again = true; again;) {
    std::map<std::string, qx::Value> fresh;
    std::vector<std::string> found;  // in browse order, each once
    for (qx::Value& info : browseFromLocal()) {
      auto identifier = getIdentifierWithInfo(info);
      if (!identifier) continue;
      // found keeps the first-seen order for the notifications, while fresh keeps the last info
      // for each identifier.
      if (!fresh.contains(*identifier)) found.push_back(*identifier);
      fresh[*identifier] =
          std::move(info);  // a later map of the identifier replaces an earlier one
    }
    {
      std::lock_guard lock(mutex_);
      // Copied, not moved, because fresh is still read by the notifications below, which run
      // without the lock.
      apps_ = fresh;
    }
    for (const std::string& identifier : found)
      performDelegates(
          [&](QXAppBrowserDelegate& d) { d.didReloadApp(identifier, fresh[identifier]); });
    {
      std::lock_guard lock(mutex_);
      again = reloadAgain_;
      reloadAgain_ = false;
      // loading_ stays true while another pass follows, so a request made now is merged rather
      // than starting a parallel reload. Once it is false, the next request queues a new reload.
      loading_ = again;
    }
    // Observers get finishRloadApps after every pass, including a pass that another one follows.
    performDelegates([](QXAppBrowserDelegate& d) { d.finishRloadApps(); });
  }
}

std::vector<qx::Value> QXAppBrowserEngine::browseFromLocal() {
  return QXMobileInstallation::browse();
}

std::optional<qx::Value> QXAppBrowserEngine::reloadApp(const std::string& identifier) {
  for (qx::Value& info : browseFromLocal())
    if (getIdentifierWithInfo(info) == identifier) return std::move(info);
  return std::nullopt;
}

void QXAppBrowserEngine::removeApp(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  apps_.erase(identifier);
}

std::optional<qx::Value> QXAppBrowserEngine::getApp(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  auto it = apps_.find(identifier);
  return it == apps_.end() ? std::nullopt : std::optional<qx::Value>(it->second);
}

bool QXAppBrowserEngine::isInstalled(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  return apps_.contains(identifier);
}

std::vector<qx::Value> QXAppBrowserEngine::getAppsList() const {
  std::lock_guard lock(mutex_);
  std::vector<qx::Value> list;
  list.reserve(apps_.size());
  // std::map order, so the list comes out sorted by identifier.
  for (const auto& [identifier, info] : apps_) list.push_back(info);
  return list;
}

std::vector<std::string> QXAppBrowserEngine::getAllIdentifiers() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> identifiers;
  identifiers.reserve(apps_.size());
  for (const auto& entry : apps_) identifiers.push_back(entry.first);
  return identifiers;
}

size_t QXAppBrowserEngine::count() const {
  std::lock_guard lock(mutex_);
  return apps_.size();
}

QXAppBrowserEngine::Text QXAppBrowserEngine::getVersionStringWithIdentifier(
    const std::string& identifier) const {
  auto info = getApp(identifier);
  return info ? getVersionStringWithInfo(*info) : std::nullopt;
}

namespace {

bool hasURLTypes(const qx::Value& info) { return !info["CFBundleURLTypes"].array().empty(); }

}  // namespace

bool QXAppBrowserEngine::isCanOpenApp(const std::string& identifier) const {
  auto info = getApp(identifier);
  // An identifier the registry does not hold yet is looked up in a fresh browse.
  if (!info) info = reloadApp(identifier);
  if (!info) return true;
  return !isSelfApp(identifier) && hasURLTypes(*info);
}

bool QXAppBrowserEngine::openApp(const std::string& identifier) const {
  auto info = getApp(identifier);
  // Unlike isCanOpenApp, only the registry is consulted here, with no fresh browse.
  if (!info || isSelfApp(identifier) || !hasURLTypes(*info)) return false;
  auto launcher = qx::platform().launcher;
  if (!launcher) return false;
  for (const qx::Value& type : (*info)["CFBundleURLTypes"].array()) {
    const std::string name = type["CFBundleURLName"].asString();
    for (const qx::Value& scheme : type["CFBundleURLSchemes"].array())
      if (scheme.isString() && launcher->openURL(scheme.asString() + "://" + name)) return true;
  }
  return false;
}

QXAppBrowserEngine::Text QXAppBrowserEngine::getSelfIdentifier() {
  return QXMainBundle::getIdentifier();
}
QXAppBrowserEngine::Text QXAppBrowserEngine::getSelfVersion() { return QXMainBundle::getVersion(); }
QXAppBrowserEngine::Text QXAppBrowserEngine::getSelfDisplayName() {
  return QXMainBundle::getDisplayName();
}
bool QXAppBrowserEngine::isSelfApp(const std::string& identifier) {
  return QXMainBundle::isSelfApp(identifier);
}
