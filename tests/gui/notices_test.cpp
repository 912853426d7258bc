// The notices as drawn over a window, on the main queue's real timers: each is checked while the
// loop runs until it has gone, so the time it stayed is measured, never slept.
#include "gui/gui_fixture.h"
#include "hosts/gtk/gtk_notices.h"

namespace qx::test {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each test starts with a presented window whose overlay carries the notices.
class NoticesTest : public GuiTest {
 protected:
  NoticesTest() { openWindow(); }

  // A window whose content is under a toast overlay, with the notices attached.
  void openWindow() {
    window_ = adw_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 360, 640);
    overlay_ = ADW_TOAST_OVERLAY(adw_toast_overlay_new());
    adw_toast_overlay_set_child(overlay_, gtk_label_new("内容"));
    adw_window_set_content(ADW_WINDOW(window_), GTK_WIDGET(overlay_));
    gtk_window_present(GTK_WINDOW(window_));
    // The notices get both the window and the overlay: the band and box are drawn through the
    // layer, and toasts go to the overlay.
    notices_.attach(GTK_WINDOW(window_), overlay_);
  }

  GtkRevealer* band() { return notices_.layer()->bandRevealer(); }
  GtkRevealer* box() { return notices_.layer()->progressRevealer(); }
  // The box's vertical centre as a fraction of the window content's height.
  double boxCentre() {
    graphene_rect_t bounds;
    GtkWidget* content = GTK_WIDGET(overlay_);
    EXPECT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(box()), content, &bounds));
    return (bounds.origin.y + bounds.size.height / 2) / gtk_widget_get_height(content);
  }
  // The revealer's child is either the label itself or a container whose last child is the label,
  // as in the box, where the spinner comes first.
  std::string labelIn(GtkRevealer* revealer) {
    GtkWidget* child = gtk_revealer_get_child(revealer);
    GtkWidget* label = GTK_IS_LABEL(child) ? child : gtk_widget_get_last_child(child);
    return gtk_label_get_text(GTK_LABEL(label));
  }
  // Both the requested and the animated state must be off, so a revealer still sliding shut does
  // not count as gone.
  bool gone(GtkRevealer* revealer) {
    return !gtk_revealer_get_reveal_child(revealer) && !gtk_revealer_get_child_revealed(revealer);
  }

  // Owned by the window, and set again whenever openWindow makes a new one.
  AdwToastOverlay* overlay_;
  gtk_host::GtkNotices notices_;
};

TEST_F(NoticesTest, StatusBandShowsItsTextOnceWideAndIsGoneAfterThreeSeconds) {
  const auto start = Clock::now();
  notices_.statusBar("成功添加到下载队列", 3);
  EXPECT_TRUE(gtk_revealer_get_reveal_child(band()));
  // The band reveals at once with empty text. The text appears only once it is wide, at least half
  // a second later.
  EXPECT_EQ(labelIn(band()), "") << "no text while it widens";
  ASSERT_TRUE(runUntil([&] { return labelIn(band()) == "成功添加到下载队列"; }));
  EXPECT_GE(secondsSince(start), 0.5);
  // The ten-second limit leaves room for the band's three seconds.
  ASSERT_TRUE(runUntil([&] { return gone(band()); }, std::chrono::seconds(10)));
  EXPECT_GE(secondsSince(start), 3.0);
}

TEST_F(NoticesTest, ProgressTextLowForASecondIndicatorCentredUntilDismissed) {
  notices_.showIndicator("清除缓存中...");
  ASSERT_TRUE(runUntil([&] { return gtk_revealer_get_child_revealed(box()); }));
  // The indicator sits at half the content's height, within 0.02.
  EXPECT_NEAR(boxCentre(), 0.5, 0.02);
  EXPECT_EQ(labelIn(box()), "清除缓存中...");
  EXPECT_TRUE(gtk_widget_get_visible(gtk_widget_get_first_child(gtk_revealer_get_child(box()))))
      << "the spinner";

  const auto start = Clock::now();
  // Turning the indicator into a progress text hides the spinner and moves the box down to 0.83 of
  // the height. It then goes by itself after at least a second.
  notices_.showProgress("成功清除缓存");
  ASSERT_TRUE(runUntil([&] {
    // The box must have a height before its centre is read.
    return gtk_widget_get_height(GTK_WIDGET(box())) > 0 && std::abs(boxCentre() - 0.83) < 0.02;
  })) << boxCentre();
  EXPECT_FALSE(gtk_widget_get_visible(gtk_widget_get_first_child(gtk_revealer_get_child(box()))));
  ASSERT_TRUE(runUntil([&] { return gone(box()); }, std::chrono::seconds(10)));
  EXPECT_GE(secondsSince(start), 1.0);

  notices_.showIndicator("正在检查升级...");
  // Hiding right after showing takes the indicator away; it does not stay on screen.
  notices_.hideProgress();
  EXPECT_TRUE(runUntil([&] { return gone(box()); }, std::chrono::seconds(10)));
}

TEST_F(NoticesTest, NoticesAfterTheWindowHasGoneShowOnTheNextOne) {
  gtk_window_destroy(GTK_WINDOW(window_));
  // Destroying the window detaches the layer, so the band records no change.
  EXPECT_FALSE(notices_.band().changed) << "the layer no longer draws on the widgets that went";
  notices_.statusBar("麻将派对 下载完成，正在安装", 3);  // nothing to draw on
  notices_.showIndicator("清除缓存中...");
  // Notices requested with no window are kept and shown once a new window is attached: both
  // revealers open, and the box has the pending text.
  openWindow();
  EXPECT_TRUE(gtk_revealer_get_reveal_child(band()));
  EXPECT_TRUE(gtk_revealer_get_reveal_child(box()));
  EXPECT_EQ(labelIn(box()), "清除缓存中...");
}

TEST_F(NoticesTest, FloatingNoticeIsAToastTakenAwayAfterTwoSeconds) {
  const auto start = Clock::now();
  notices_.floatingError("检查升级失败");
  // A floating error becomes a toast on the overlay, held by the layer until it is dismissed.
  AdwToast* toast = notices_.layer()->toast();
  ASSERT_TRUE(toast);
  bool dismissed = false;
  g_signal_connect(toast, "dismissed",
                   G_CALLBACK(+[](AdwToast*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &dismissed);
  ASSERT_TRUE(runUntil([&] { return dismissed; }, std::chrono::seconds(10)));
  EXPECT_GE(secondsSince(start), 2.0);
  // After the toast is dismissed, at least two seconds on, the layer holds none.
  EXPECT_EQ(notices_.layer()->toast(), nullptr);
}

}  // namespace
}  // namespace qx::test
