#include "hosts/gtk/gui_app.h"

#include <adwaita.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "apps/app_mgr_core.h"
#include "apps/install_pkg_engine.h"
#include "base/log.h"
#include "client/app_delegate.h"
#include "client/client_hooks.h"
#include "core/dispatch_queue.h"
#include "core/services.h"
#include "core/user_setting_default.h"
#include "hosts/cli/embedded_portal.h"
#include "hosts/cli/face_session.h"
#include "hosts/cli/owner_sessions.h"
#include "hosts/gtk/glib_main_queue.h"
#include "hosts/gtk/gtk_notices.h"
#include "hosts/gtk/local_pages.h"
#include "hosts/gtk/main_window.h"
#include "hosts/gtk/memory_warnings.h"
#include "hosts/gtk/page_images.h"
#include "hosts/gtk/window_png.h"
#include "hosts/linux/linux_platform.h"
#include "hosts/owner/home_lock.h"
#include "hosts/owner/owner_directory.h"
#include "hosts/owner/owner_socket.h"
#include "net/zanbo_util.h"
#include "web/api_bridge_manager.h"
#include "web/web_view_proxy.h"
#include "web/xml_http_request_dispatcher.h"

namespace qx::gtk_host {
namespace {

// A screenshot waits for the tabs and the shown page's load, then for the page's own requests to
// end and stay ended this many polls; at most kScreenshotBound in all.
constexpr auto kQuietPoll = std::chrono::milliseconds(100);
constexpr int kQuietPolls = 10;
constexpr auto kScreenshotBound = std::chrono::seconds(20);

struct Run {
  GuiOptions options;
  std::shared_ptr<GtkNotices> notices = std::make_shared<GtkNotices>();
  std::unique_ptr<AppDelegate> app;
  std::shared_ptr<MainWindow> window;
  std::unique_ptr<MemoryWarnings> memoryWarnings;
  int exitCode = 0;
  // The home's socket, and the kestrix commands taken from it once the client has started.
  owner::OwnerSocket* socket = nullptr;
  cli::OwnerSessions sessions;
  const std::atomic<bool> neverInterrupted{false};
  std::thread faces;
};

void takeScreenshot(Run& run, GApplication* application) {
  auto start = std::chrono::steady_clock::now();
  auto quiet = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&run, application, start, quiet, poll] {
    const bool settled = run.window->isReady() && QXXMLHttpRequestDispatcher::liveCount() == 0 &&
                         QXWebViewProxy::sharedInstance().pendingCount() == 0;
    *quiet = settled ? *quiet + 1 : 0;
    if (*quiet < kQuietPolls && std::chrono::steady_clock::now() - start < kScreenshotBound) {
      platform().mainQueue->postDelayed(kQuietPoll, *poll);
      return;
    }
    std::string error;
    if (!writeWindowPng(
            GTK_WIDGET(run.window->windowShowing(run.options.tab.value_or(StartTab::Recommend))),
            run.options.screenshot, error)) {
      // A window not drawn yet (a busy machine) gives nothing to write: look again, in time.
      if (std::chrono::steady_clock::now() - start < kScreenshotBound) {
        platform().mainQueue->postDelayed(kQuietPoll, *poll);
        return;
      }
      std::cerr << "kestrix-gui: " << error << "\n";
      run.exitCode = 1;
    }
    g_application_quit(application);
  };
  platform().mainQueue->postDelayed(kQuietPoll, *poll);
}

void activate(GtkApplication* application, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (run.window) return;
  QXApiBridgeManager::attachToEngines();
  run.app = std::make_unique<AppDelegate>();
  run.app->didFinishLaunchingWithOptions();
  if (run.options.tab == StartTab::Guide && StartSequence::guidePages().empty()) {
    std::cerr << "kestrix-gui: no guide to show: it shows once after an installation brings its "
                 "pictures, and this home's was left already ("
              << QXZanboUtil::getLocalPageGuideDir() << " is gone)\n";
    run.exitCode = 1;
    g_application_quit(G_APPLICATION(application));
    return;
  }
  // The launch has unpacked the bundled templates (first launch of a version); they name the
  // default portal until pointed at this one. The window's tabs load them.
  if (auto pointed = pointLocalPagesAtPortal(); !pointed)
    std::cerr << "kestrix-gui: " << pointed.message() << "\n";
  run.window = MainWindow::create(application, *run.notices);
  QXBrowser::sharedInstance().setScreens(run.window);
  run.app->applicationDidBecomeActive();
  run.memoryWarnings = std::make_unique<MemoryWarnings>([&run] {
    run.app->applicationDidReceiveMemoryWarning();
    run.window->portal().releaseHiddenBrowsers();
  });
  run.faces = std::thread(cli::serveFaces, std::ref(*run.socket), std::ref(run.sessions),
                          std::cref(run.neverInterrupted));
  // A tab asked for shows at once; a guide still due waits for a start that asks for none.
  if (run.options.tab && *run.options.tab != StartTab::Guide) run.window->skipGuide();
  run.window->showTab(run.options.tab.value_or(StartTab::Recommend));
  if (!run.options.open.empty()) QXBrowser::sharedInstance().openPage(run.options.open);
  if (!run.options.screenshot.empty()) takeScreenshot(run, G_APPLICATION(application));
  gtk_window_present(run.window->window());
}

// Once the window has closed, the main queue keeps running here until the commands taken from
// faces have ended and no installation is queued, as a command-line owner would.
void finishOwnersWork(cli::OwnerSessions& sessions) {
  guint wake = g_timeout_add(
      100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (QXAppMgrCore::installPkgEngine().installingCount() > 0 || !sessions.closeIfIdle())
    g_main_context_iteration(nullptr, TRUE);
  g_source_remove(wake);
}

}  // namespace

int runGui(const GuiOptions& options) {
  if (!gtk_init_check()) {
    std::cerr << "kestrix-gui: no display to open the window on (DISPLAY or WAYLAND_DISPLAY).\n"
                 "Without one, use the command-line client, e.g. scripts/kestrix status, or\n"
                 "take a picture of the window on a virtual display: xvfb-run -a kestrix-gui "
                 "--screenshot FILE\n";
    return 1;
  }
  // Destroyed last: due background work ends first, then the client's shared objects go.
  Services services;
  // One owner per home: the window owns it for its whole life, and kestrix commands on the same
  // home become its faces.
  const auto home = linux_host::resolveHome(options.home);
  auto ownerDir = owner::ownerDirectory(home);
  if (!ownerDir) {
    std::cerr << "kestrix-gui: " << ownerDir.status().message() << "\n";
    return 1;
  }
  auto lock = owner::HomeLock::tryTake(*ownerDir);
  if (!lock) {
    std::cerr << "kestrix-gui: another kestrix window or command owns this home (" << home.string()
              << "); try again once it has finished\n";
    return 1;
  }
  auto socket = owner::OwnerSocket::listen(*ownerDir);
  if (!socket) {
    std::cerr << "kestrix-gui: " << socket.status().message() << "\n";
    return 1;
  }
  Run run;
  run.options = options;
  adw_init();
  installPageImages(webProcessModuleDirectory());
  gtk_window_set_default_icon_name("org.kestrix.Client");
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
  run.socket = &*socket;
  int status = g_application_run(G_APPLICATION(application), 1, argv);
  finishOwnersWork(run.sessions);
  socket->close();
  if (run.faces.joinable()) run.faces.join();
  run.memoryWarnings.reset();
  if (run.app) run.app->applicationWillResignActive();
  QXBrowser::sharedInstance().setScreens(nullptr);
  run.window.reset();
  g_object_unref(application);
  // Writes already due end while this process still owns the home.
  waitForIdleQueues(std::chrono::seconds(10));
  return status != 0 ? status : run.exitCode;
}

}  // namespace qx::gtk_host
