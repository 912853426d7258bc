#pragma once
// Real pages in real WebKit web views, in-process under a virtual display: the Linux platform
// over a temporary root with the core's main queue on the GLib main context, the embedded portal
// on a loopback port, the local templates unpacked (without the first-launch guide, which would
// stand between a window's splash and its tabs, unless a test brings it back), and a web view with
// a bridge whose wake-ups the test counts.

#include <adwaita.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/client_hooks.h"
#include "core/services.h"
#include "core/user_setting_default.h"
#include "hosts/gtk/glib_main_queue.h"
#include "hosts/gtk/gtk_web_view.h"
#include "hosts/gtk/local_pages.h"
#include "hosts/gtk/page_images.h"
#include "hosts/gtk/style_sheet.h"
#include "hosts/gtk/window_png.h"
#include "hosts/linux/headless_notices.h"
#include "hosts/linux/linux_platform.h"
#include "hosts/linux/virtual_device.h"
#include "net/zanbo_util.h"
#include "support/portal_fixture.h"
#include "support/temp_dir.h"
#include "sync/local_pages.h"
#include "web/api_bridge.h"
#include "web/api_bridge_manager.h"
#include "web/browser.h"

namespace qx::test {

// Counts the wake-ups a bridge heard, whatever it made of them.
class WakeUpCounter final : public WebViewDelegate {
 public:
  void didReceiveWakeUp(WebView&) override { ++wakeUps; }
  void didFinishLoad(WebView&) override { ++loads; }
  int wakeUps = 0;
  int loads = 0;
};

class GuiTest : public ::testing::Test {
 protected:
  GuiTest() {
    adw_init();
    // A picture taken just after a change shows its end state, not a frame of the theme's fades.
    gtk_host::addStyleSheet("* { transition: none; }");
    gtk_host::installPageImages(KESTRIX_WEB_PROCESS_DIR);
    linux_host::HostOptions host;
    host.home = root_.path() / "home";
    host.portal = portal_.baseUrl();
    host.deviceDir = root_.path() / "Device";
    host.mainQueue = std::make_shared<gtk_host::GlibMainQueue>();
    host.notices = notices_;
    installPlatform(linux_host::makeLinuxPlatform(std::move(host)));
    connectClientHooks();
    initializeSetting();
    unZipLocalHtml();
    EXPECT_TRUE(gtk_host::pointLocalPagesAtPortal());
    std::filesystem::remove_all(QXZanboUtil::getLocalPageGuideDir());
    QXApiBridgeManager::attachToEngines();
  }
  ~GuiTest() override {
    bridge_.reset();
    if (window_) gtk_window_destroy(GTK_WINDOW(window_));
  }

  // The bundled templates unpacked again, guide and all, as on the first start after installing.
  void unpackBundledGuide() {
    unZipLocalHtml();
    EXPECT_TRUE(gtk_host::pointLocalPagesAtPortal());
    ASSERT_TRUE(std::filesystem::exists(QXZanboUtil::getLocalPageGuideDir()))
        << "the bundle carries the guide";
  }

  // The local browser: a web view with a bridge, in a window, registered for broadcasts.
  std::shared_ptr<gtk_host::GtkWebView> openLocalBrowser() {
    view_ = gtk_host::GtkWebView::create(
        true, {"file://" + QXZanboUtil::getLocalPageDir() + "/*", portal_.baseUrl() + "/*"});
    bridge_ = std::make_unique<QXApiBridge>(view_);
    bridge_->setDelegate(&counter_);
    QXBrowser::sharedInstance().didOpenLocalBrowser(view_);
    show(view_);
    return view_;
  }
  // A web view as the web browser has it: no bridge.
  std::shared_ptr<gtk_host::GtkWebView> openWebBrowser() {
    auto view = gtk_host::GtkWebView::create(false, {});
    show(view);
    return view;
  }

  // Writes a page under Documents/html and returns its address.
  std::string localPage(const std::string& name, const std::string& html) {
    auto path = std::filesystem::path(QXZanboUtil::getLocalPageDir()) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << html;
    return "file://" + path.string();
  }

  // Loads and waits for the load to finish.
  void load(gtk_host::GtkWebView& view, const std::string& url) {
    bool finished = false;
    gulong handler =
        g_signal_connect(view.webKitView(), "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                           if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                         }),
                         &finished);
    view.load(url);
    EXPECT_TRUE(runUntil([&] { return finished; })) << url;
    g_signal_handler_disconnect(view.webKitView(), handler);
  }

  // The value of a script expression as JSON text (nothing when it threw).
  std::optional<std::string> json(gtk_host::GtkWebView& view, const std::string& expression) {
    bool done = false;
    std::optional<std::string> result;
    view.evaluateScript("JSON.stringify(" + expression + ")", [&](std::optional<std::string> text) {
      result = std::move(text);
      done = true;
    });
    EXPECT_TRUE(runUntil([&] { return done; })) << expression;
    return result;
  }
  // Waits until the expression's JSON text is the expected one.
  bool waitForJson(gtk_host::GtkWebView& view, const std::string& expression,
                   const std::string& expected) {
    return runUntil([&] { return json(view, expression) == expected; });
  }

  // Runs the GLib main context until the condition holds or the time-out passes.
  bool runUntil(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    guint tick = g_timeout_add(
        10, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool held = condition();
    while (!held && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(nullptr, TRUE);
      held = condition();
    }
    g_source_remove(tick);
    return held;
  }

  // Until the page has drawn its content, so a picture of it shows what it holds now.
  void waitForPageFrames(gtk_host::GtkWebView& view) {
    view.evaluateScript(
        "requestAnimationFrame(function(){requestAnimationFrame(function(){"
        "window.kestrixPainted=true;});});");
    EXPECT_TRUE(waitForJson(view, "window.kestrixPainted === true", "true"));
  }

  // Writes the window as "<name>.png" under $KESTRIX_SCREENSHOTS, else under screenshots/ in the
  // test's working directory, once the window has painted what changed last.
  void keepScreenshot(GtkWidget* window, const std::string& name) {
    const char* chosen = std::getenv("KESTRIX_SCREENSHOTS");
    const std::filesystem::path shots =
        chosen ? std::filesystem::path(chosen) : std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(shots);
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    ASSERT_TRUE(clock);
    int painted = 0;
    const gulong handler = g_signal_connect(
        clock, "after-paint",
        G_CALLBACK(+[](GdkFrameClock*, gpointer count) { ++*static_cast<int*>(count); }), &painted);
    gtk_widget_queue_draw(window);
    const bool drawn = runUntil([&] { return painted >= 1; });
    g_signal_handler_disconnect(clock, handler);
    ASSERT_TRUE(drawn);
    const auto path = shots / (name + ".png");
    std::string error;
    ASSERT_TRUE(gtk_host::writeWindowPng(window, path.string(), error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
  }

  linux_host::VirtualDevice& device() {
    return static_cast<linux_host::VirtualDevice&>(*platform().installer);
  }

  TempDir root_;
  // Goes after the web views (declared below): their registry entries and engines go with it.
  Services services_;
  PortalFixture portal_;
  std::shared_ptr<linux_host::HeadlessNotices> notices_ =
      std::make_shared<linux_host::HeadlessNotices>(nullptr);
  WakeUpCounter counter_;
  std::shared_ptr<gtk_host::GtkWebView> view_;
  std::unique_ptr<QXApiBridge> bridge_;
  GtkWidget* window_ = nullptr;

 private:
  void show(const std::shared_ptr<gtk_host::GtkWebView>& view) {
    if (!window_) {
      window_ = gtk_window_new();
      gtk_window_set_default_size(GTK_WINDOW(window_), 360, 640);
      GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
      gtk_window_set_child(GTK_WINDOW(window_), box);
      gtk_window_present(GTK_WINDOW(window_));
    }
    gtk_widget_set_vexpand(view->widget(), TRUE);
    gtk_box_append(GTK_BOX(gtk_window_get_child(GTK_WINDOW(window_))), view->widget());
  }
};

}  // namespace qx::test
