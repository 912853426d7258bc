#pragma once
// The phone-sized window of the desktop client: a header bar, the local browser (the portal's
// pages with the bridge, registered for broadcasts) and, pushed over it when a page leaves the
// portal, the web browser (no bridge). It is the browser core's host screens.
//
// Main thread.

#include <adwaita.h>

#include <functional>
#include <memory>
#include <string>

#include "hosts/gtk/gtk_web_view.h"
#include "web/api_bridge.h"
#include "web/browser.h"

namespace qx::gtk_host {

class GtkNotices;

class BrowserWindow final : public QXBrowserScreens,
                            public WebViewDelegate,
                            public std::enable_shared_from_this<BrowserWindow> {
 public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 640;

  // Without an application (tests) the window is a plain AdwWindow.
  static std::shared_ptr<BrowserWindow> create(GtkApplication* app, GtkNotices& notices);
  ~BrowserWindow() override;

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  const std::shared_ptr<GtkWebView>& localView() const { return local_; }
  const std::shared_ptr<GtkWebView>& webView() const { return web_; }
  bool showsWebBrowser() const;

  // QXBrowserScreens.
  void showLocalBrowser(const std::string& url, int type) override;
  void showWebBrowser(const std::string& url) override;
  void setNavigationTitle(const std::string& title) override;

  // The local browser's policy: a link the user follows out of the trusted pages opens the web
  // browser; everything else loads in place.
  bool shouldStartLoad(WebView& view, const NavigationRequest& request) override;
  void didFinishLoad(WebView& view) override;

  // Runs once the local page has finished loading (now, when it already has).
  void whenLoaded(std::function<void()> then);

 private:
  BrowserWindow() = default;
  void build(GtkApplication* app, GtkNotices& notices);
  void closeWebBrowser();
  static void onBack(GtkButton*, gpointer self);

  GtkWidget* window_ = nullptr;
  GtkWidget* stack_ = nullptr;
  GtkWidget* title_ = nullptr;
  GtkWidget* back_ = nullptr;
  std::shared_ptr<GtkWebView> local_;
  std::unique_ptr<QXApiBridge> bridge_;
  std::shared_ptr<GtkWebView> web_;
  bool loaded_ = false;
  std::vector<std::function<void()>> onLoaded_;
};

// Writes a PNG of what the window shows; false (with a message) when it could not.
bool writeWindowPng(GtkWidget* window, const std::string& path, std::string& error);

}  // namespace qx::gtk_host
