// The game-detail bar under the portal's real detail page: it takes the game the page hands over,
// shares it to the clipboard, and follows a live download and installation until "打开".
#include <gdk/gdk.h>

#include "gui/gui_fixture.h"
#include "hosts/gtk/game_detail_bar.h"
#include "hosts/gtk/screen_host.h"

namespace qx::test {
namespace {

// What the main window does for the bar: forwards what the page tells the screen on top.
class DetailScreen final : public QXBrowserScreens, public gtk_host::ScreenHost {
 public:
  // Keeps the window handed in; window() gives it back unchanged.
  explicit DetailScreen(GtkWindow* window) : window_(window) {}
  // Set by the test right after construction. setDownloadInfo and appStateChange call through it
  // without a check, so it must be set before the screen is installed with setScreens.
  std::unique_ptr<gtk_host::GameDetailBar> bar;

  // Navigations and page pushes are dropped here; only the two calls that reach the bar matter to
  // this test.
  void showLocalBrowser(const std::string&, int) override {}
  void showWebBrowser(const std::string&) override {}
  // Each download record the core reports goes straight to the bar, which turns it into the label
  // it shows.
  void setDownloadInfo(const QXDownloadRecordPtr& record) override { bar->setDownloadInfo(record); }
  void appStateChange(int state, const std::string& identifier,
                      const std::string& version) override {
    // Identifier and version go along with the state so the bar can tell whether the change is
    // about its own game.
    bar->appStateChange(state, identifier, version);
  }
  void pushPage(GtkWidget*, const std::string&, std::function<void()>) override {}
  void popPage() override {}
  GtkWindow* window() const override { return window_; }

 private:
  GtkWindow* window_;
};

// Depth-first search by widget name that checks the root first and returns the first match, or
// nullptr when no widget carries the name.
GtkWidget* named(GtkWidget* root, const std::string& name) {
  if (name == gtk_widget_get_name(root)) return root;
  for (GtkWidget* child = gtk_widget_get_first_child(root); child;
       child = gtk_widget_get_next_sibling(child))
    if (GtkWidget* found = named(child, name)) return found;
  return nullptr;
}

std::string labelOf(GtkWidget* button) {
  const char* label = gtk_button_get_label(GTK_BUTTON(button));
  // A button without a label reads as the empty string, so comparisons and failure messages never
  // meet a null pointer.
  return label ? label : "";
}

class GameDetailTest : public GuiTest {
 protected:
  // The bar's main button, or "暂停" when the pause button stands in its place.
  std::string shown(GtkWidget* bar) {
    GtkWidget* main = named(bar, "main");
    // While the main button is hidden from layout, the pause button stands in its place, so its
    // label is what the user reads.
    return gtk_widget_get_child_visible(main) ? labelOf(main) : labelOf(named(bar, "pause"));
  }
  std::string clipboardText() {
    std::optional<std::string> text;
    // The read is asynchronous. The callback writes into the local optional through the user-data
    // pointer, and runUntil keeps this frame alive until that happens.
    gdk_clipboard_read_text_async(
        gdk_display_get_clipboard(gdk_display_get_default()), nullptr,
        +[](GObject* clipboard, GAsyncResult* result, gpointer out) {
          // The error is not collected, so a failed read gives null and ends up as the empty
          // string.
          char* read = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(clipboard), result, nullptr);
          *static_cast<std::optional<std::string>*>(out) = read ? read : "";
          // The text from the finish call is copied into the optional first, then freed.
          g_free(read);
        },
        &text);
    EXPECT_TRUE(runUntil([&] { return text.has_value(); }));
    return text.value_or("");
  }
};

TEST_F(GameDetailTest, TheBarFollowsALiveDownloadOfThePagesGameUntilOpen) {
  auto view = openLocalBrowser();
  // The detail page for game "1019", wrapped as a local-type address of type 2. The same string
  // goes to the bar and into the web view, so both deal with the same game.
  const std::string page = QXBrowser::createLocalTypeBrowserURL(
      QXZanboUtil::getLocalPageWithGameID("1019", "cdetaillink/netgamedetail.html"), 2);
  auto screen = std::make_shared<DetailScreen>(GTK_WINDOW(window_));
  screen->bar = gtk_host::GameDetailBar::create(*screen, page);
  GtkWidget* bar = screen->bar->widget();
  gtk_box_append(GTK_BOX(gtk_window_get_child(GTK_WINDOW(window_))), bar);
  // Installed only after bar is set, because the forwarding overrides dereference it.
  QXBrowser::sharedInstance().setScreens(screen);
  EXPECT_FALSE(gtk_widget_get_sensitive(named(bar, "main"))) << "no game handed over yet";
  EXPECT_FALSE(gtk_widget_get_sensitive(named(bar, "share")));

  load(*view, page);
  // The page hands its game to the bar some time after loading finishes, so the label is polled.
  // On time-out the message shows the label that was last seen.
  ASSERT_TRUE(runUntil([&] { return shown(bar) == "下载"; })) << shown(bar);
  EXPECT_TRUE(gtk_widget_get_sensitive(named(bar, "main")));
  EXPECT_TRUE(gtk_widget_get_sensitive(named(bar, "favorite")));

  g_signal_emit_by_name(named(bar, "share"), "clicked");
  const std::string shared = clipboardText();
  EXPECT_NE(shared.find("麻将派对"), std::string::npos) << shared;
  EXPECT_NE(shared.find(portal_.baseUrl()), std::string::npos) << "the package's address";

  g_signal_emit_by_name(named(bar, "main"), "clicked");
  // Collects each change of label in the order it appears; a label set and replaced within one
  // main-loop iteration is never seen.
  std::vector<std::string> seen{"下载"};
  ASSERT_TRUE(runUntil(
      [&] {
        if (shown(bar) != seen.back()) seen.push_back(shown(bar));
        return seen.back() == "打开";
      },
      std::chrono::seconds(60)))
      << testing::PrintToString(seen);
  EXPECT_TRUE(gtk_widget_get_sensitive(named(bar, "main")));
  EXPECT_TRUE(gtk_widget_has_css_class(named(bar, "main"), "suggested-action"));
  // Only the set of labels is checked, not their order or how often each appears.
  for (const auto& title : seen)
    EXPECT_TRUE(title == "下载" || title == "暂停" || title == "安装" || title == "安装中" ||
                title == "打开")
        << title;

  // The same state must reach the web page too: some button there must read "打开".
  EXPECT_TRUE(waitForJson(*view,
                          "Array.prototype.some.call(document.querySelectorAll('button'),"
                          " function (b) { return b.textContent == '打开'; })",
                          "true"))
      << "the page hears the same state";

  waitForPageFrames(*view);
  keepScreenshot(window_, "game-detail");
}

}  // namespace
}  // namespace qx::test
