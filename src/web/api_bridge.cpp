/*
 * Sits between one web view and the screen's delegate. It passes every event on to the screen's
 * delegate, after filtering wake-up navigations and equipping trusted pages with bridgeLib.js.
 * Wake-ups from its own web view start the message pump. The static helpers build
 * "ApiBridge.onCallback" scripts and evaluate them on the main queue. Deferred replies and posted
 * scripts hold the web view weakly and do nothing once it is gone.
 */
#include "web/api_bridge.h"

#include <fstream>
#include <sstream>

#include "base/log.h"
#include "platform/platform.h"
#include "web/page_trust.h"
#include "web/script_value.h"

QXApiBridge::QXApiBridge(WebViewPtr webView) : webView_(std::move(webView)) {
  // The raw this pointer stays registered until the destructor, so the bridge must not be moved
  // while it is registered.
  webView_->setDelegate(this);
}

QXApiBridge::~QXApiBridge() {
  // Clears the delegate only if it is still this bridge, so a newer delegate set on the same view
  // keeps its place.
  if (webView_->delegate() == this) webView_->setDelegate(nullptr);
}

bool QXApiBridge::shouldStartLoad(qx::WebView& webView, const qx::NavigationRequest& request) {
  // Exact and case-sensitive, as pages write it; the wake-up itself comes as didReceiveWakeUp.
  if (request.url.rfind(std::string(kWakeUpScheme) + ":", 0) == 0) return false;
  return delegate_ ? delegate_->shouldStartLoad(webView, request) : true;
}

void QXApiBridge::didStartLoad(qx::WebView& webView) {
  if (delegate_) delegate_->didStartLoad(webView);
}

void QXApiBridge::didFinishLoad(qx::WebView& webView) {
  // Only pages that may use it get the library; it would give no other page anything anyway.
  const auto& library = libraryText();
  // Without the library file nothing is injected, and the event still goes to the delegate below.
  if (library && QXPageTrust::isTrustedPage(webView.currentUrl())) {
    std::weak_ptr<qx::WebView> weak = webView_;
    webView.evaluateScript(
        "typeof WebViewJavascriptBridge == 'object'",
        [weak, library](std::optional<std::string> equipped) {
          // The page may have changed meanwhile; the new one is judged again.
          auto view = weak.lock();
          // The weak pointer lets a closed web view drop the callback instead of being kept alive
          // by it.
          if (view && equipped != "true" && QXPageTrust::isTrustedPage(view->currentUrl()))
            view->evaluateScript(*library);
        });
  }
  if (delegate_) delegate_->didFinishLoad(webView);
}

void QXApiBridge::didFailLoad(qx::WebView& webView, const std::string& error) {
  if (delegate_) delegate_->didFailLoad(webView, error);
}

void QXApiBridge::didReceiveWakeUp(qx::WebView& webView) {
  // Wake-ups from another web view are only passed on, so the pump only reads this bridge's own
  // view.
  if (&webView == webView_.get()) onNotified(webView_);
  if (delegate_) delegate_->didReceiveWakeUp(webView);
}

const std::optional<std::string>& QXApiBridge::libraryText() {
  // Read once on first use, under C++'s thread-safe static initialisation. The result lives for
  // the rest of the program, so the returned reference stays valid.
  static const auto* text = [] {
    auto path = qx::platform().bundleDir / "bridgeLib.js";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      qx::logLine("bridge: no page library at " + path.string());
      // A missing file is logged once, and every later call returns the same empty value.
      return new std::optional<std::string>();
    }
    std::ostringstream content;
    content << in.rdbuf();
    return new std::optional<std::string>(content.str());
  }();
  return *text;
}

void QXApiBridge::callJSOnMainThread(std::string script, std::weak_ptr<qx::WebView> webView) {
  qx::platform().mainQueue->post([script = std::move(script), webView] {
    // The lock happens when the task runs on the main queue, so a view closed in the meantime is
    // skipped.
    if (auto view = webView.lock()) view->evaluateScript(script);
  });
}

namespace {

std::optional<std::string> callbackScript(const QXPageCall& call,
                                          const std::optional<qx::Value>& data) {
  auto id = qx::callbackIdLiteral(call.arg("callbackId"));
  if (!id) {
    // An absent callbackId means no reply is wanted and stays silent; only an id of the wrong type
    // is logged.
    if (call.arg("callbackId")) qx::logLine("bridge: a callbackId must be a number or a string");
    return std::nullopt;
  }
  std::string script = "ApiBridge.onCallback(" + *id;
  // Without data the call is just "ApiBridge.onCallback(id)". With data, the value is turned into
  // a script literal and passed as the second argument.
  if (data) script += ", " + qx::scriptLiteral(*data);
  return script + ")";
}

}  // namespace

void QXApiBridge::callbackJSWithCallbackId(const QXPageCall& call,
                                           const std::optional<qx::Value>& data) {
  if (!call.webView) return;
  if (auto script = callbackScript(call, data)) call.webView->evaluateScript(*script);
}

QXApiBridge::DeferredReply QXApiBridge::callbackJSWithCallbackIdOnMainThread(
    const QXPageCall& call) {
  QXPageCall target;
  // Only the callbackId is copied into the reply, so the stored function keeps none of the call's
  // other arguments.
  if (const qx::Value* id = call.arg("callbackId")) target.args = qx::Map{{"callbackId", *id}};
  std::weak_ptr<qx::WebView> webView = call.webView;
  return [target, webView](qx::Value data) {
    if (auto script = callbackScript(target, data)) callJSOnMainThread(*script, webView);
  };
}

QXBridgeClassTable::Methods QXApiBridge::pageMethods() {
  // Accepts JSLog: calls and ignores their arguments.
  return {{"JSLog:", [](const QXPageCall&) {}}};
}
