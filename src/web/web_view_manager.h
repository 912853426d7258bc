#pragma once
// The registry of live web views that broadcasts to pages reach, keyed by the decimal text of the
// web view id.
//
// Threads: registration on the main queue; webViewList may be read from background tasks. mutex_
// guards the map.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/web_view.h"

class QXWebViewManager {
 public:
  using WebViewPtr = std::shared_ptr<qx::WebView>;

  // The current Services' registry, made on first use.
  static QXWebViewManager& sharedInstance();

  void addWithID(int webViewID, WebViewPtr webView);
  void removeWithID(int webViewID);
  // A copy of every registered web view, in no particular order.
  std::vector<WebViewPtr> webViewList() const;
  static std::string intToString(int value) { return std::to_string(value); }

 private:
  QXWebViewManager() = default;
  mutable std::mutex mutex_;
  std::map<std::string, WebViewPtr> webViews_;
};
