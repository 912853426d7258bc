// The overlays' timings on the platform clock: each step is checked just before and just after
// its moment.
#include "screens/notice_overlays.h"

#include "screens_fixture.h"

namespace qx::test {
namespace {

class NoticeOverlaysTest : public ::testing::Test {
 protected:
  // Moves the clock to `seconds` after the start and runs what became due.
  void at(double seconds) {
    sandbox_.clock().advance(seconds - now_);
    now_ = seconds;
    bool ran = false;
    platform().mainQueue->post([&] { ran = true; });  // due after everything already due
    ASSERT_TRUE(sandbox_.runUntil([&] { return ran; }));
  }

  SandboxPlatform sandbox_;
  double now_ = 0;
};

TEST_F(NoticeOverlaysTest, StatusBandWidensThenShowsItsTextAndFadesAfterItsSeconds) {
  using Phase = StatusBand::Phase;
  StatusBand band;
  int changes = 0;
  band.changed = [&] { ++changes; };
  band.show("成功添加到下载队列", 3);
  struct Step {
    double at;
    Phase phase;
    std::string text;
  };
  for (const Step& step :
       {Step{0.49, Phase::Widening, ""}, Step{0.5, Phase::Showing, "成功添加到下载队列"},
        Step{2.99, Phase::Showing, "成功添加到下载队列"},
        Step{3.0, Phase::FadingOut, "成功添加到下载队列"},
        Step{3.49, Phase::FadingOut, "成功添加到下载队列"}, Step{3.5, Phase::Hidden, ""}}) {
    at(step.at);
    EXPECT_EQ(band.phase(), step.phase) << "at " << step.at << " s";
    EXPECT_EQ(band.text(), step.text) << "at " << step.at << " s";
  }
  EXPECT_EQ(changes, 4);

  band.show("一", 3);
  at(4.0);
  band.show("二", 3);  // starts over: its own widening and its own three seconds
  EXPECT_EQ(band.text(), "");
  at(6.9);
  EXPECT_EQ(band.text(), "二");
  at(7.0);
  EXPECT_EQ(band.phase(), Phase::FadingOut);
}

TEST_F(NoticeOverlaysTest, ProgressTextStaysAFullSecondAfterTheLatestOne) {
  using Phase = ProgressOverlay::Phase;
  ProgressOverlay overlay;
  overlay.showStatus("取消成功");
  at(0.5);
  overlay.showStatus("收藏成功");
  EXPECT_FALSE(overlay.spinner());
  EXPECT_EQ(overlay.heightFraction(), ProgressOverlay::kStatusHeight);
  at(1.49);
  EXPECT_TRUE(overlay.isVisible());
  EXPECT_EQ(overlay.text(), "收藏成功");
  at(1.5);
  EXPECT_EQ(overlay.phase(), Phase::FadingOut);
  EXPECT_FALSE(overlay.isVisible());
  at(1.65);
  EXPECT_EQ(overlay.phase(), Phase::Hidden);
}

TEST_F(NoticeOverlaysTest, IndicatorStaysUntilDismissedOrReplacedByATimedText) {
  using Phase = ProgressOverlay::Phase;
  ProgressOverlay overlay;
  overlay.showStatus("取消成功");
  overlay.showIndicator("清除缓存中...");  // the earlier text's timer no longer applies
  at(60);
  EXPECT_TRUE(overlay.isVisible());
  EXPECT_TRUE(overlay.spinner());
  EXPECT_EQ(overlay.heightFraction(), ProgressOverlay::kIndicatorHeight);

  overlay.showStatus("当前已是最新版本");
  EXPECT_FALSE(overlay.spinner());
  at(61);
  EXPECT_EQ(overlay.phase(), Phase::FadingOut);

  overlay.showIndicator("正在检查升级...");  // shown again while fading
  at(62);
  EXPECT_TRUE(overlay.isVisible());
  overlay.dismiss();
  at(62.15);
  EXPECT_EQ(overlay.phase(), Phase::Hidden);
  overlay.dismiss();  // nothing to dismiss
  EXPECT_EQ(overlay.phase(), Phase::Hidden);
}

TEST_F(NoticeOverlaysTest, FloatingNoticeGoesAfterTwoSecondsOfItsLatestText) {
  FloatingNotice notice;
  notice.show("成功清除缓存", FloatingNotice::Icon::Ok);
  at(1);
  notice.show("检查升级失败", FloatingNotice::Icon::Error);
  at(2.99);
  EXPECT_TRUE(notice.shown());
  EXPECT_EQ(notice.text(), "检查升级失败");
  EXPECT_EQ(notice.icon(), FloatingNotice::Icon::Error);
  at(3);
  EXPECT_FALSE(notice.shown());
}

}  // namespace
}  // namespace qx::test
