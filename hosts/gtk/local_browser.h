#pragma once
// The local browser: a web view with the bridge over the client's templates, registered for
// broadcasts while it lives. Each navigation goes through the local browser's rules
// (web/navigation_policy.h); what leaves the browser is handed to `navigate`, on the main queue
// after the decision.
//
// Main thread.

#include <functional>
#include <memory>
#include <string>

#include "hosts/gtk/gtk_web_view.h"
#include "web/api_bridge.h"
#include "web/navigation_policy.h"

namespace qx::gtk_host {

class LocalBrowser final : public WebViewDelegate {
 public:
  using Navigate = std::function<void(const NavigationOutcome&)>;

  explicit LocalBrowser(Navigate navigate);
  ~LocalBrowser() override;
  LocalBrowser(const LocalBrowser&) = delete;
  LocalBrowser& operator=(const LocalBrowser&) = delete;

  GtkWidget* widget() const { return view_->widget(); }
  const std::shared_ptr<GtkWebView>& view() const { return view_; }
  void load(const std::string& url) { view_->load(url); }
  std::string currentUrl() const { return view_->currentUrl(); }
  // Whether a page has finished loading and no other load has begun since.
  bool loaded() const { return loaded_ && !webkit_web_view_is_loading(view_->webKitView()); }
  // Runs after each finished load.
  void setOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }

  bool shouldStartLoad(WebView& view, const NavigationRequest& request) override;
  void didStartLoad(WebView& view) override;
  void didFinishLoad(WebView& view) override;

 private:
  std::shared_ptr<GtkWebView> view_;
  std::unique_ptr<QXApiBridge> bridge_;
  Navigate navigate_;
  std::function<void()> onFinished_;
  bool loaded_ = false;
};

// The WebKit URL patterns of the trusted pages, which get the page library.
std::vector<std::string> trustedPagePatterns();

}  // namespace qx::gtk_host
