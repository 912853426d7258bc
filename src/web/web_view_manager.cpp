/*
 * Keeps web views in a map under a mutex, so registration and listing can come from different
 * queues.
 */
#include "web/web_view_manager.h"

#include "core/services.h"

QXWebViewManager& QXWebViewManager::sharedInstance() {
  return *qx::services().shared<QXWebViewManager>([] { return new QXWebViewManager(); });
}

void QXWebViewManager::addWithID(int webViewID, WebViewPtr webView) {
  // A null view is not registered, so the list never holds null entries.
  if (!webView) return;
  std::lock_guard lock(mutex_);
  // Registering again under the same id replaces the earlier view.
  webViews_[intToString(webViewID)] = std::move(webView);
}

void QXWebViewManager::removeWithID(int webViewID) {
  std::lock_guard lock(mutex_);
  webViews_.erase(intToString(webViewID));
}

std::vector<QXWebViewManager::WebViewPtr> QXWebViewManager::webViewList() const {
  std::lock_guard lock(mutex_);
  std::vector<WebViewPtr> list;
  // The shared pointers are copied under the lock, so callers can use them without holding it.
  for (const auto& [key, webView] : webViews_) list.push_back(webView);
  return list;
}
