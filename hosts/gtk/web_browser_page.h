#pragma once
// The web browser: outside pages in a web view without the bridge, a thin estimated-progress bar
// over the page and a bottom toolbar (back, forward, reload or stop, bookmark, close), each button
// with its record. Navigations go through the web browser's rules (web/navigation_policy.h); what
// leaves the browser is handed to `navigate` on the main queue.
//
// Main thread.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "hosts/gtk/gtk_web_view.h"
#include "screens/web_browser_model.h"
#include "web/navigation_policy.h"

namespace qx::gtk_host {

class WebBrowserPage final : public WebViewDelegate {
 public:
  using Navigate = std::function<void(const NavigationOutcome&)>;
  enum class Tool { Back, Forward, Reload, Stop, Bookmark, Close };

  // close runs when the close button is pressed; titled gets the page's title as it changes.
  WebBrowserPage(Navigate navigate, std::function<void()> close,
                 std::function<void(const std::string&)> titled);
  ~WebBrowserPage() override;
  WebBrowserPage(const WebBrowserPage&) = delete;
  WebBrowserPage& operator=(const WebBrowserPage&) = delete;

  // Owned by the page.
  GtkWidget* widget() const { return page_; }
  const std::shared_ptr<GtkWebView>& view() const { return view_; }
  void load(const std::string& url) { view_->load(url); }
  GtkWidget* tool(Tool tool) const { return tools_[static_cast<std::size_t>(tool)]; }
  const ProgressEstimate& progress() const { return estimate_; }
  // Whether a page has finished loading and no other load has begun since.
  bool loaded() const { return loaded_ && !webkit_web_view_is_loading(view_->webKitView()); }

  bool shouldStartLoad(WebView& view, const NavigationRequest& request) override;
  void didStartLoad(WebView& view) override;
  void didFinishLoad(WebView& view) override;
  void didFailLoad(WebView& view, const std::string& error) override;

 private:
  GtkWidget* toolButton(const char* icon, const char* name, GCallback pressed);
  // The engine may name the new address only once the load has begun, so both ends ask.
  void showBookmarked(WebView& view);
  void showLoading(bool loading);
  void updateHistoryButtons();
  void showProgress();
  static gboolean onTick(gpointer self);
  static void onBack(GtkButton*, gpointer self);
  static void onForward(GtkButton*, gpointer self);
  static void onReload(GtkButton*, gpointer self);
  static void onStop(GtkButton*, gpointer self);
  static void onBookmark(GtkButton*, gpointer self);
  static void onClose(GtkButton*, gpointer self);
  static void onTitle(GObject*, GParamSpec*, gpointer self);

  std::shared_ptr<GtkWebView> view_;
  Navigate navigate_;
  std::function<void()> close_;
  std::function<void(const std::string&)> titled_;
  ProgressEstimate estimate_;
  bool loaded_ = false;
  guint timer_ = 0;
  GtkWidget* page_ = nullptr;
  GtkWidget* bar_ = nullptr;
  std::array<GtkWidget*, 6> tools_{};
};

}  // namespace qx::gtk_host
