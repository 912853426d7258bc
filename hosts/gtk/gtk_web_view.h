#pragma once
// The platform web view over a WebKitGTK 6.0 WebKitWebView. A view made for the bridge has the
// page library injected at document start into trusted main frames, and carries the wake-up: the
// script message handler "qxnative" (window.webkit.messageHandlers.qxnative.postMessage), which
// becomes didReceiveWakeUp. A view made without the bridge has neither (the web browser).
//
// Main thread only.

#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/web_view.h"

namespace qx::gtk_host {

class GtkWebView final : public WebView, public std::enable_shared_from_this<GtkWebView> {
 public:
  static constexpr const char* kWakeUpHandler = "qxnative";

  // `libraryAllowList`: WebKit URL patterns of the pages that get the library.
  static std::shared_ptr<GtkWebView> create(bool withBridge,
                                            const std::vector<std::string>& libraryAllowList);
  ~GtkWebView() override;

  // Whether the WebKit view was made with the bridge (a local browser's view).
  static bool hasBridge(WebKitWebView* view);

  GtkWidget* widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* webKitView() const { return view_; }

  void load(const std::string& url) override;
  void evaluateScript(const std::string& script, ScriptDone done = nullptr) override;
  std::string currentUrl() const override;
  std::string title() const override;
  bool canGoBack() const override;
  void goBack() override;
  void stop() override;
  void reload() override;

 private:
  explicit GtkWebView(WebKitWebView* view) : view_(view) {}
  void connectSignals(WebKitUserContentManager* content);

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                               gpointer self);
  static void onWakeUp(WebKitUserContentManager*, JSCValue*, gpointer self);

  WebKitWebView* view_;  // a reference of our own
};

}  // namespace qx::gtk_host
