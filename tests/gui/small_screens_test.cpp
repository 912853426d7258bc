// Settings, the about window, the guide and the keyword screen as the user sees and taps them.

#include <cmath>
#include <fstream>

#include "core/setting_keys.h"
#include "gui/screen_fixture.h"
#include "gui/xtest_pointer.h"
#include "personal/search_history_manager.h"
#include "portal/png_image.h"
#include "screens/settings_model.h"
#include "stats/log_collect.h"

namespace qx::test {
namespace {

using Kind = linux_host::NoticeRecord::Kind;

// Fixture over ScreenTest with helpers to flip a settings switch by its row title, to write guide
// pictures into the test's temporary root, and to find the guide's carousel.
class SmallScreensTest : public ScreenTest {
 protected:
  // Taps the switch of the settings row with that title.
  static bool flip(GtkWidget* root, const std::string& title) {
    GtkWidget* row = tappable(root, title);
    // The search is limited to the titled row, so a switch in another row is never flipped. A
    // missing row leaves `toggle` null, and flip returns false.
    GtkWidget* toggle = row ? find(row, [](GtkWidget* w) { return GTK_IS_SWITCH(w); }) : nullptr;
    // gtk_widget_activate returns false for a widget it cannot activate, so the caller's ASSERT
    // fails instead of passing quietly.
    return toggle && gtk_widget_activate(toggle);
  }
  // Three phone-sized guide pictures and a file that is not one.
  std::vector<std::string> guideFiles() const {
    std::vector<std::string> files;
    const portal::Rgb colours[] = {{230, 120, 60}, {60, 160, 220}, {90, 190, 110}};
    for (int i = 0; i < 3; ++i) {
      // Paths are page0.png, page1.png and page2.png under root_; each picture is 360 by 640 in
      // its own colour.
      files.push_back((root_.path() / ("page" + std::to_string(i) + ".png")).string());
      // The temporary ofstream closes at the end of this statement, so each file is complete
      // before the guide screen reads it.
      std::ofstream(files.back(), std::ios::binary) << portal::makePng(360, 640, colours[i]);
    }
    // readme.txt is listed but never written. The guide test expects three pages from these four
    // paths.
    files.push_back((root_.path() / "readme.txt").string());
    return files;
  }
  // Found by widget type, not by name; each caller ASSERTs the result before using it.
  static GtkWidget* carouselOf(gtk_host::NativeScreen& screen) {
    return find(screen.widget(), [](GtkWidget* w) { return ADW_IS_CAROUSEL(w); });
  }
};

TEST_F(SmallScreensTest, SettingsStoreTheSwitchesAndReachTheNoImageHook) {
  // The optional tells "hook never called" apart from "called with false".
  std::optional<bool> hookHeard;
  // The hook captures hookHeard by reference. `screen` is declared after it and is destroyed
  // first, so the hook cannot outlive the variable.
  auto screen = gtk_host::makeSettingsScreen(host_, [&](bool noImage) { hookHeard = noImage; });
  show(*screen);
  GtkWidget* root = screen->widget();
  screenshot("settings");

  ASSERT_TRUE(flip(root, "无图省流量模式"));
  ASSERT_TRUE(runUntil([&] { return hookHeard.has_value(); })) << "once the switch has moved";
  EXPECT_EQ(hookHeard, true);
  // Read after the hook has run, so the stored value is checked once the switch has taken effect.
  EXPECT_TRUE(platform().settings->getBool(settings::kNotImageOpen));
  // Starting from false means the wait below can only succeed because the flip stored true.
  ASSERT_FALSE(platform().settings->getBool(settings::kNotWifiRemind));
  ASSERT_TRUE(flip(root, "非WIFI环境下下载提醒"));
  EXPECT_TRUE(runUntil([&] { return platform().settings->getBool(settings::kNotWifiRemind); }));
  ASSERT_TRUE(tap(root, "清除缓存"));
  // Only the newest progress notice is compared, so earlier progress notices from setup do not
  // matter.
  EXPECT_TRUE(runUntil([&] {
    auto shown = notices_->texts(Kind::Progress);
    return !shown.empty() && shown.back() == "清除缓存中...";
  }));
}

TEST_F(SmallScreensTest, TheAboutWindowShowsTheVersionLine) {
  GtkWidget* parent = adw_window_new();
  gtk_window_present(GTK_WINDOW(parent));
  gtk_host::presentAboutWindow(GTK_WINDOW(parent));
  GtkWidget* about = nullptr;
  // presentAboutWindow returns nothing, so every toplevel is scanned for a mapped AdwAboutWindow
  // until one appears.
  ASSERT_TRUE(runUntil([&] {
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows) && !about; ++i) {
      // g_list_model_get_item returns a new reference, dropped again at the end of the loop body.
      // `about` keeps a plain pointer, which the toplevel list keeps valid until the window is
      // destroyed.
      auto* window = static_cast<GtkWidget*>(g_list_model_get_item(windows, i));
      if (ADW_IS_ABOUT_WINDOW(window) && gtk_widget_get_mapped(window)) about = window;
      g_object_unref(window);
    }
    return about != nullptr;
  }));
  EXPECT_TRUE(runUntil([&] { return shownLabel(about, aboutVersionLine()) != nullptr; }));
  screenshot("about", about);
  // The about window is destroyed before its parent.
  gtk_window_destroy(GTK_WINDOW(about));
  gtk_window_destroy(GTK_WINDOW(parent));
}

TEST_F(SmallScreensTest, TheGuidePagesItsPicturesAndEndsOnceOnTheGoButton) {
  int ended = 0;
  auto screen = gtk_host::makeGuideScreen(guideFiles(), [&] { ++ended; });
  show(*screen);
  GtkWidget* carousel = carouselOf(*screen);
  ASSERT_TRUE(carousel);
  // Four paths give three pages, so the text file gets no page.
  EXPECT_EQ(adw_carousel_get_n_pages(ADW_CAROUSEL(carousel)), 3u) << "pictures only";
  screenshot("guide");

  // Swiped to the last page: the slider follows, and leaving there counts as seen to the end.
  adw_carousel_scroll_to(ADW_CAROUSEL(carousel),
                         adw_carousel_get_nth_page(ADW_CAROUSEL(carousel), 2), FALSE);
  GtkWidget* slider = find(
      screen->widget(), [](GtkWidget* w) { return gtk_widget_has_css_class(w, "guide-slider"); });
  ASSERT_TRUE(slider);
  // The slider's start margin follows the page index times a third of the screen width. On page 2
  // of 0..2, a 360-pixel-wide screen gives lround(2 × 360 / 3) = 240.
  const long twoThirds = std::lround(2.0 * gtk_widget_get_width(screen->widget()) / 3);
  EXPECT_TRUE(runUntil([&] { return gtk_widget_get_margin_start(slider) == twoThirds; }))
      << gtk_widget_get_margin_start(slider) << " for " << twoThirds;
  // The first mapped button under the screen is taken as the go button on the last page.
  GtkWidget* go = find(screen->widget(),
                       [](GtkWidget* w) { return GTK_IS_BUTTON(w) && gtk_widget_get_mapped(w); });
  ASSERT_TRUE(go);
  g_signal_emit_by_name(go, "clicked");
  // The second click must change nothing: `ended` stays 1.
  g_signal_emit_by_name(go, "clicked");
  EXPECT_EQ(ended, 1) << "the guide ends once";
  // Exactly one log entry of this form is recorded, however many clicks there were.
  EXPECT_EQ(QXLogCollect::sharedInstance().logs().count("guide`0``"), 1u);
}

// Real drags, through the X server's pointer: the carousel keeps its pages within bounds and tells
// nothing when a drag ends, so only the pointer itself shows where the finger was let go.
TEST_F(SmallScreensTest, TheGuideEndsWhenADragIsLetGoAtOrBeyondItsLastPageAndOnlyThen) {
  int ended = 0;
  auto screen = gtk_host::makeGuideScreen(guideFiles(), [&] { ++ended; });
  show(*screen);
  GtkWidget* carousel = carouselOf(*screen);
  ASSERT_TRUE(carousel);
  // Each pointer event gets up to ten seconds to reach the window.
  XTestPointer pointer(carousel, [this](const std::function<bool()>& condition) {
    return runUntil(condition, std::chrono::seconds(10));
  });
  if (!pointer.available()) GTEST_SKIP() << "drags need an X display with the XTEST extension";
  // Before layout the width is 0, and every drag below would start and end at x = 0.
  ASSERT_TRUE(runUntil([&] { return gtk_widget_get_width(carousel) > 0; })) << "laid out";
  // Room on the screen left of the window, for a drag a whole page long.
  pointer.placeWindow(400, 0);
  // Page widths in `drags` are multiplied by this pixel width.
  const double width = gtk_widget_get_width(carousel);
  struct Drag {
    const char* label;
    unsigned page;
    double from, to;  // in page widths across the carousel
    int endedAfter;
  };
  // `endedAfter` is cumulative, so the order matters. On page 2, 0.5 to 0.75 drags right by a
  // quarter page, back toward page 1. On page 1, 0.75 to 0.25 drags left by half a page. The third
  // drag, 0.97 to -0.06, moves 1.03 page widths and lets go 0.06 widths left of the carousel, in
  // the room placeWindow(400, 0) made. Only the third ends the guide.
  const Drag drags[] = {
      {"pulled back from the last page", 2, 0.5, 0.75, 0},
      {"half a page on from the middle page", 1, 0.75, 0.25, 0},
      {"a page on from the middle page, let go past the window's edge", 1, 0.97, -0.06, 1},
  };
  for (const Drag& drag : drags) {
    SCOPED_TRACE(drag.label);
    auto* pages = ADW_CAROUSEL(carousel);
    // FALSE jumps without animation; the loop below still waits until the position settles on the
    // page.
    adw_carousel_scroll_to(pages, adw_carousel_get_nth_page(pages, drag.page), FALSE);
    ASSERT_TRUE(runUntil([&] {
      return std::abs(adw_carousel_get_position(pages) - drag.page) < 1e-3;
    })) << adw_carousel_get_position(pages);
    // Every drag runs along y = 300 in the carousel's coordinates, with dx = (to - from) × width;
    // for the third drag that is -1.03 × width.
    ASSERT_TRUE(pointer.drag(drag.from * width, 300, (drag.to - drag.from) * width))
        << "the window saw the whole drag";
    EXPECT_EQ(ended, drag.endedAfter);
  }
  // Three drags, and only the one let go past the last page logs the guide's end.
  EXPECT_EQ(QXLogCollect::sharedInstance().logs().count("guide`0``"), 1u)
      << "left on the last page";
}

TEST_F(SmallScreensTest, TheKeywordScreenShowsRecentWordsAndHandsOnAChosenSuggestion) {
  // The history manager is shared, and the three words are added in order, so "赛车" is the most
  // recent.
  auto& history = QXSearchHistoryManager::sharedSearchHistoryManager();
  for (const char* word : {"麻将", "塔防", "赛车"}) history.addSearchWord(word);
  std::vector<std::string> chosen;
  auto screen = gtk_host::makeSearchWordScreen(host_, [&](const std::string& keyword) {
    chosen.push_back(keyword);
    // Inside the callback the history's front entry must already be the chosen keyword, so the
    // screen stores the word before handing it on.
    EXPECT_EQ(history.getSearchList().front(), keyword) << "stored before it is handed on";
  });
  show(*screen);
  GtkWidget* root = screen->widget();
  GtkWidget* entry = find(root, [](GtkWidget* w) { return GTK_IS_SEARCH_ENTRY(w); });
  ASSERT_TRUE(entry);
  // The check uses gtk_widget_is_ancestor, so focus on a widget inside the search entry also
  // passes.
  GtkWidget* focused = gtk_root_get_focus(GTK_ROOT(screenWindow_));
  EXPECT_TRUE(focused && gtk_widget_is_ancestor(focused, entry)) << "the field has the focus";
  EXPECT_TRUE(shownLabel(root, "赛车"));
  EXPECT_TRUE(shownLabel(root, "清空历史记录"));
  screenshot("search-word");

  gtk_editable_set_text(GTK_EDITABLE(entry), "星");
  // Checked right after typing: with text in the field, the clear-history row is no longer shown.
  EXPECT_FALSE(shownLabel(root, "清空历史记录"));
  ASSERT_TRUE(tap(root, "星港传说")) << "the portal's suggestion, after the pause";
  ASSERT_TRUE(runUntil([&] { return !chosen.empty(); }));
  EXPECT_EQ(chosen, std::vector<std::string>{"星港传说"});
  // Handing on the suggestion also pops the screen exactly once.
  EXPECT_EQ(host_.pops, 1);
}

}  // namespace
}  // namespace qx::test
