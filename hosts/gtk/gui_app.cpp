#include "hosts/gtk/gui_app.h"

#include <adwaita.h>

#include <chrono>
#include <iostream>

#include "base/log.h"
#include "client/app_delegate.h"
#include "client/client_hooks.h"
#include "core/services.h"
#include "core/user_setting_default.h"
#include "hosts/cli/embedded_portal.h"
#include "hosts/gtk/browser_window.h"
#include "hosts/gtk/glib_main_queue.h"
#include "hosts/gtk/gtk_notices.h"
#include "hosts/gtk/local_pages.h"
#include "hosts/linux/linux_platform.h"
#include "net/zanbo_util.h"
#include "web/api_bridge_manager.h"
#include "web/xml_http_request_dispatcher.h"

namespace qx::gtk_host {
namespace {

// A screenshot waits, after the load, for the page's own requests to end and stay ended this many
// polls; at most kScreenshotBound in all.
constexpr auto kQuietPoll = std::chrono::milliseconds(100);
constexpr int kQuietPolls = 5;
constexpr auto kScreenshotBound = std::chrono::seconds(20);

struct Run {
  GuiOptions options;
  std::shared_ptr<GtkNotices> notices = std::make_shared<GtkNotices>();
  std::unique_ptr<AppDelegate> app;
  std::shared_ptr<BrowserWindow> window;
  int exitCode = 0;
};

void takeScreenshot(Run& run, GApplication* application) {
  auto start = std::chrono::steady_clock::now();
  auto quiet = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&run, application, start, quiet, poll] {
    *quiet = QXXMLHttpRequestDispatcher::liveCount() == 0 ? *quiet + 1 : 0;
    if (*quiet < kQuietPolls && std::chrono::steady_clock::now() - start < kScreenshotBound) {
      platform().mainQueue->postDelayed(kQuietPoll, *poll);
      return;
    }
    std::string error;
    if (!writeWindowPng(GTK_WIDGET(run.window->window()), run.options.screenshot, error)) {
      std::cerr << "kestrix-gui: " << error << "\n";
      run.exitCode = 1;
    }
    g_application_quit(application);
  };
  run.window->whenLoaded([poll] { platform().mainQueue->postDelayed(kQuietPoll, *poll); });
}

void activate(GtkApplication* application, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (run.window) return;
  run.window = BrowserWindow::create(application, *run.notices);
  QXBrowser::sharedInstance().setScreens(run.window);
  QXApiBridgeManager::attachToEngines();
  run.app = std::make_unique<AppDelegate>();
  run.app->didFinishLaunchingWithOptions();
  // The launch has unpacked the bundled templates (first launch of a version); they name the
  // default portal until pointed at this one.
  if (auto pointed = pointLocalPagesAtPortal(); !pointed)
    std::cerr << "kestrix-gui: " << pointed.message() << "\n";
  run.app->applicationDidBecomeActive();
  if (run.options.open.empty()) {
    run.window->showLocalBrowser(QXZanboUtil::getLocalPage("index.html"), 0);
  } else {
    QXBrowser::sharedInstance().openPage(run.options.open);
  }
  if (!run.options.screenshot.empty()) takeScreenshot(run, G_APPLICATION(application));
  gtk_window_present(run.window->window());
}

}  // namespace

int runGui(const GuiOptions& options) {
  // Destroyed last: due background work ends first, then the client's shared objects go.
  Services services;
  Run run;
  run.options = options;
  adw_init();
  linux_host::HostOptions host;
  host.home = options.home;
  host.portal = options.portal;
  host.deviceDir = options.device;
  host.mainQueue = std::make_shared<GlibMainQueue>();
  host.notices = run.notices;
  installPlatform(linux_host::makeLinuxPlatform(std::move(host)));
  connectClientHooks();
  initializeSetting();
  if (!cli::ensurePortal(platform().portal.base, std::cerr)) return 1;

  GtkApplication* application = gtk_application_new("org.kestrix.Client", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(activate), &run);
  char name[] = "kestrix-gui";
  char* argv[] = {name, nullptr};
  int status = g_application_run(G_APPLICATION(application), 1, argv);
  if (run.app) run.app->applicationWillResignActive();
  QXBrowser::sharedInstance().setScreens(nullptr);
  run.window.reset();
  g_object_unref(application);
  return status != 0 ? status : run.exitCode;
}

}  // namespace qx::gtk_host
