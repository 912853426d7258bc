// The desktop client as a user starts it, and the user agent its web views carry.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "client/app_delegate.h"
#include "core/lifecycle_hooks.h"
#include "gui/gui_fixture.h"
#include "hosts/gtk/gtk_notices.h"
#include "hosts/gtk/main_window.h"
#include "hosts/gtk/memory_warnings.h"
#include "support/child_process.h"
#include "support/http_test_server.h"

namespace qx::test {
namespace {

struct PngSize {
  unsigned width = 0, height = 0;
};

// pngSize reads the first 24 bytes: the 8-byte PNG signature, then the IHDR chunk's length and
// type. Width and height are big-endian 32-bit values at offsets 16 and 20. A short file or a file
// with another signature gives nullopt.
std::optional<PngSize> pngSize(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(24, '\0');
  if (!in.read(head.data(), 24) || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    return std::nullopt;
  auto be32 = [&](size_t at) {
    unsigned value = 0;
    // Each byte is shifted in from the left. For example, bytes 00 00 01 40 give 320.
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(head[at + i]);
    return value;
  };
  return PngSize{be32(16), be32(20)};
}

using DesktopClientTest = GuiTest;

TEST_F(DesktopClientTest, ScreenshotOfATabNamedOnTheCommandLine) {
  auto shot = root_.path() / "ranking.png";
  // This runs the GUI binary on its own home with a tab and a screenshot path. The test expects
  // exit 0 and an image of at least 320 by 600.
  auto result = runProcess(KESTRIX_GUI_PATH,
                           {"--home", (root_.path() / "gui-home").string(), "--portal",
                            portal_.baseUrl(), "--tab", "ranking", "--screenshot", shot.string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto size = pngSize(shot);
  ASSERT_TRUE(size) << shot;
  EXPECT_GE(size->width, 320u);
  EXPECT_GE(size->height, 600u);
  // The pages read their lists through the client: the portal answered the home page's data and
  // the ranking's.
  EXPECT_EQ(portal_->inbox().count("/data/recommend.json"), 1u);
  EXPECT_EQ(portal_->inbox().count("/data/rankings.json"), 1u);
  // Their icons and the home page's banner came through the client's image cache before the
  // picture: one request each, one cache file each.
  size_t icons = 0, banners = 0;
  // Each bool adds 0 or 1, so these counts are the numbers of requests under each path prefix.
  for (const auto& request : portal_->inbox().requests()) {
    icons += request.path.starts_with("/files/icons/");
    banners += request.path.starts_with("/files/banners/");
  }
  EXPECT_GE(icons, 6u);
  EXPECT_EQ(banners, 1u);
  const auto imageCache = root_.path() / "gui-home/Library/Private Documents/Image Cache";
  // The distance from the directory iterator is the number of files in the image cache, which must
  // equal one per image request.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(imageCache), {}),
            static_cast<std::ptrdiff_t>(icons + banners));
  // The tab asked for came first: the fresh home's guide was not shown, so it is still due.
  EXPECT_TRUE(
      std::filesystem::exists(root_.path() / "gui-home/Documents/html/tiro_guide_images/picture"));
}

TEST_F(DesktopClientTest, TheGuideOnTheCommandLineWhileDueAndAClearRefusalOnceLeft) {
  const auto home = root_.path() / "fresh-home";
  const auto shot = root_.path() / "guide.png";
  const std::vector<std::string> args = {"--home", home.string(), "--portal",     portal_.baseUrl(),
                                         "--tab",  "guide",       "--screenshot", shot.string()};
  // The first run on a fresh home shows the guide. The same arguments after the pictures are
  // removed must exit 1 with the message.
  auto shown = runProcess(KESTRIX_GUI_PATH, args);
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  auto size = pngSize(shot);
  ASSERT_TRUE(size) << shot;
  EXPECT_GE(size->height, 600u);

  // Leaving the guide deletes its pictures; a start that asks for it then has nothing to show.
  std::filesystem::remove_all(home / "Documents/html/tiro_guide_images/picture");
  auto left = runProcess(KESTRIX_GUI_PATH, args);
  EXPECT_EQ(left.exitCode, 1);
  EXPECT_NE(left.err.find("no guide to show"), std::string::npos) << left.err;
}

TEST_F(DesktopClientTest, TheWindowOwnsItsHomeAndKestrixCommandsThereAreItsFaces) {
  const auto home = root_.path() / "owned-home";
  const std::vector<std::string> where = {"--home", home.string(), "--portal", portal_.baseUrl()};
  // The window keeps running on this home. Its socket file appearing, waited for up to 30 s, shows
  // that it has taken the home.
  ChildProcess window(KESTRIX_GUI_PATH, where);
  const auto socket = home / "Library/Owner/socket";
  ASSERT_TRUE(
      pollOtherProcess([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(30)));

  // The window holds the home's lock, so the command can only be its face: the window answers.
  auto args = where;
  args.push_back("downloads");
  // The command run on the owned home is answered by the window, which has no downloads.
  auto listed = runProcess(KESTRIX_CLI_PATH, args);
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, "no downloads\n");

  args = where;
  args.insert(args.end(), {"--screenshot", (root_.path() / "second.png").string()});
  // A second GUI on the same home is refused with exit 1.
  auto second = runProcess(KESTRIX_GUI_PATH, args);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("another kestrix window or command owns this home"), std::string::npos)
      << second.err;
}

TEST_F(DesktopClientTest, TheSystemsMemoryWarningSweepsTheCaches) {
  std::atomic<int> swept{0}, flushed{0};
  // The hooks are replaced with counters before the delegate exists. The signal is emitted by hand
  // on the monitor, and each hook must run exactly once.
  lifecycleHooks().cleanOutTimeCache = [&] { ++swept; };
  lifecycleHooks().flushImageMemory = [&] { ++flushed; };
  AppDelegate app;
  gtk_host::MemoryWarnings warnings([&] { app.applicationDidReceiveMemoryWarning(); });
  g_signal_emit_by_name(warnings.monitor(), "low-memory-warning",
                        G_MEMORY_MONITOR_WARNING_LEVEL_LOW);
  EXPECT_TRUE(runUntil([&] { return swept == 1 && flushed == 1; }));
}

TEST_F(DesktopClientTest, UsageErrorsAndHelp) {
  // Exit codes: 0 for help, 2 for usage errors (a missing value or an unknown tab), and 1 when
  // there is no display.
  auto help = runProcess(KESTRIX_GUI_PATH, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--screenshot FILE"), std::string::npos);
  auto wrong = runProcess(KESTRIX_GUI_PATH, {"--open"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.err.find("--open needs a value"), std::string::npos);
  // Empty DISPLAY and WAYLAND_DISPLAY leave the process with no display to open.
  auto headless = runProcess(KESTRIX_GUI_PATH, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(headless.exitCode, 1);
  EXPECT_NE(headless.err.find("no display"), std::string::npos) << headless.err;
  EXPECT_NE(headless.err.find("scripts/kestrix status"), std::string::npos);
  auto unknownTab = runProcess(KESTRIX_GUI_PATH, {"--tab", "nowhere"});
  EXPECT_EQ(unknownTab.exitCode, 2);
  EXPECT_NE(unknownTab.err.find("no tab is named nowhere"), std::string::npos);
}

TEST_F(DesktopClientTest, TheUserAgentIsTheEnginesOwnAndTheClientsJoinedAsWebKitAcceptsIt) {
  auto view = openLocalBrowser();
  WebKitSettings* settings = webkit_web_view_get_settings(view->webKitView());
  std::string agent = webkit_settings_get_user_agent(settings);
  std::string custom = QXZanboUtil::getCustomUserAgent();
  // The agent must be longer than the custom part plus its space, so the substr below cannot
  // underflow. The web view's agent is the engine's own, a space, then the custom part.
  ASSERT_GT(agent.size(), custom.size() + 1);
  EXPECT_EQ(agent.substr(agent.size() - custom.size() - 1), " " + custom);
  std::string own = agent.substr(0, agent.size() - custom.size() - 1);
  // getFullUserAgent joins the same two parts with "; " instead of a space.
  EXPECT_EQ(QXZanboUtil::getFullUserAgent(), own + "; " + custom);

  // The "; " join is not a valid agent for WebKit, which keeps its own default instead.
  webkit_settings_set_user_agent(settings, (own + "; " + custom).c_str());
  // Reading the agent back after setting the "; " form shows that the setting did not take.
  EXPECT_NE(std::string(webkit_settings_get_user_agent(settings)), own + "; " + custom);
}

TEST_F(DesktopClientTest, TheWindowOpensTrustedPagesLocallyAndOthersInTheWebBrowser) {
  HttpTestServer other;
  other.server().Get("/page.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body>elsewhere</body></html>", "text/html");
  });
  gtk_host::GtkNotices notices;
  auto window = gtk_host::MainWindow::create(nullptr, notices);
  // The shared browser opens pages into this window until setScreens(nullptr) at the end detaches
  // it.
  QXBrowser::sharedInstance().setScreens(window);
  gtk_window_present(window->window());

  QXBrowser::sharedInstance().openPage(other.url("/page.html"));
  auto* web = window->topWebBrowser();
  ASSERT_TRUE(web);
  ASSERT_TRUE(runUntil([&] { return web->view()->currentUrl() == other.url("/page.html"); }));
  // A page from the other server opens in the web browser and gets no ApiBridge object.
  EXPECT_EQ(json(*web->view(), "typeof window.ApiBridge"), "\"undefined\"");

  QXBrowser::sharedInstance().openPage(QXZanboUtil::getLocalPage("index.html"));
  auto* local = window->topLocalBrowser();
  ASSERT_TRUE(local);
  ASSERT_TRUE(runUntil([&] { return local->loaded(); }));
  // The local index page opens in the local browser, where ApiBridge becomes an object.
  EXPECT_TRUE(waitForJson(*local->view(), "typeof window.ApiBridge", "\"object\""));

  QXBrowser::sharedInstance().setScreens(nullptr);
}

TEST_F(DesktopClientTest, TheMainQueueRunsOnTheGlibContextInOrder) {
  auto& queue = *platform().mainQueue;
  std::vector<std::string> ran;
  std::thread poster([&] {
    // Three posts from another thread must run in the order they were posted, on the test thread's
    // main context.
    for (const char* name : {"a", "b", "c"}) queue.post([&ran, name] { ran.push_back(name); });
  });
  poster.join();
  auto cancelled = queue.postDelayed(std::chrono::milliseconds(20), [&] { ran.push_back("x"); });
  queue.postDelayed(std::chrono::milliseconds(40), [&] { ran.push_back("late"); });
  // The 20 ms task is cancelled before it is due, so only "late" follows a, b and c.
  queue.cancel(cancelled);
  EXPECT_TRUE(queue.isCurrent());
  ASSERT_TRUE(runUntil([&] { return !ran.empty() && ran.back() == "late"; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "late"}));
}

// The default main context outlives a queue (each test's platform has its own): what a queue that
// is gone left behind must not run, since it was for objects gone with it.
TEST_F(DesktopClientTest, TasksOfAQueueThatIsGoneDoNotRun) {
  bool ranLeftBehind = false, ranAfter = false;
  {
    // The queue is destroyed with an immediate task and a zero-delay task still pending.
    gtk_host::GlibMainQueue gone;
    gone.post([&] { ranLeftBehind = true; });
    gone.postDelayed(std::chrono::milliseconds(0), [&] { ranLeftBehind = true; });
  }
  platform().mainQueue->post([&] { ranAfter = true; });
  // Once the later post has run, the earlier ones would have had their turn, so they must not have
  // run at all.
  ASSERT_TRUE(runUntil([&] { return ranAfter; }));
  EXPECT_FALSE(ranLeftBehind);
}

}  // namespace
}  // namespace qx::test
