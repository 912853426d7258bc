#pragma once
// The bridge of one web view: it is the web view's delegate (forwarding every event to its own
// delegate, the screen), equips each loaded page with the page library bridgeLib.js, and on the
// page's wake-up drains the page's message queue and dispatches each message through the class
// table. Also the script calls through which native code reaches pages.
//
// Only trusted pages (QXPageTrust) are read: the queue of any other page is never fetched. The
// queue is read in the main frame only, so frames inside a page reach nothing. A wake-up runs at
// most kPumpRounds fetches; the page library wakes the client again for what is left.
//
// Threads: main queue, except callJSOnMainThread and the deferred replies, which may come from any
// thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "platform/web_view.h"
#include "web/bridge_class_table.h"

class QXApiBridge final : public qx::WebViewDelegate {
 public:
  using WebViewPtr = std::shared_ptr<qx::WebView>;
  static constexpr int kPumpRounds = 8;
  static constexpr const char* kWakeUpScheme = "qxnative";

  // Becomes the web view's delegate; gives that place up when it goes.
  explicit QXApiBridge(WebViewPtr webView);
  ~QXApiBridge() override;
  QXApiBridge(const QXApiBridge&) = delete;
  QXApiBridge& operator=(const QXApiBridge&) = delete;

  void setDelegate(qx::WebViewDelegate* delegate) { delegate_ = delegate; }
  qx::WebViewDelegate* delegate() const { return delegate_; }
  const WebViewPtr& webView() const { return webView_; }

  // Navigations to the wake-up scheme never happen; the rest is the delegate's decision.
  bool shouldStartLoad(qx::WebView& webView, const qx::NavigationRequest& request) override;
  void didStartLoad(qx::WebView& webView) override;
  void didFinishLoad(qx::WebView& webView) override;
  void didFailLoad(qx::WebView& webView, const std::string& error) override;
  void didReceiveWakeUp(qx::WebView& webView) override;

  // The message pump for the web view's current page.
  static void onNotified(const WebViewPtr& webView);

  // Evaluates the script in the web view on the main queue, from any thread.
  static void callJSOnMainThread(std::string script, std::weak_ptr<qx::WebView> webView);
  // "ApiBridge.onCallback(id)" or "ApiBridge.onCallback(id, data)" in the web view that made the
  // call, with the call's "callbackId"; nothing when the id is no number or string.
  static void callbackJSWithCallbackId(const QXPageCall& call,
                                       const std::optional<qx::Value>& data = std::nullopt);
  // The same reply for later: made on the main queue, called from any thread with the data, it
  // evaluates there. It holds the web view weakly, so background work never owns a web view.
  using DeferredReply = std::function<void(qx::Value data)>;
  static DeferredReply callbackJSWithCallbackIdOnMainThread(const QXPageCall& call);

  // The text of bundleDir/bridgeLib.js, read once; nothing when missing.
  static const std::optional<std::string>& libraryText();

  // The operations pages may call on "ApiBridge": only JSLog:, which does nothing.
  static QXBridgeClassTable::Methods pageMethods();

 private:
  WebViewPtr webView_;
  qx::WebViewDelegate* delegate_ = nullptr;
};
