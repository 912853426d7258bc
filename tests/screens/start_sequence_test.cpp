// The main window's start: splash for two seconds, then the guide once per set of guide pages, or
// the tabs.

#include "screens/start_sequence.h"

#include <gtest/gtest.h>

#include <fstream>

#include "net/zanbo_util.h"
#include "support/sandbox_platform.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

class StartSequenceTest : public ::testing::Test {
 protected:
  // Runs the sequence past its splash and returns the stages it went through.
  std::vector<StartStage> afterTheSplash(StartSequence*& sequence, bool skipGuide = false) {
    // The sequence is kept in sequence_ so the raw pointer handed back stays valid after this
    // call; a second call replaces the earlier sequence, and each stage change it reports is
    // appended to stages_.
    sequence_ = std::make_unique<StartSequence>([this](StartStage s) { stages_.push_back(s); });
    sequence = sequence_.get();
    EXPECT_EQ(sequence->stage(), StartStage::Splash);
    // The skip has to come before the splash time runs out, because the choice between guide and
    // tabs is made when the splash ends.
    if (skipGuide) sequence->skipGuide();
    // Moves the platform clock by exactly the splash time, converted to seconds, so the splash's
    // timer is due.
    sandbox_.clock().advance(std::chrono::duration<double>(StartSequence::kSplashTime).count());
    // Stage changes arrive through the main queue, so the loop runs until the first one has been
    // reported.
    EXPECT_TRUE(sandbox_.runUntil([&] { return !stages_.empty(); }));
    return stages_;
  }
  void addGuideFiles(std::initializer_list<const char*> names) {
    fs::create_directories(guideDir_);
    for (const char* name : names) std::ofstream(guideDir_ / name) << "png";
  }

  test::SandboxPlatform sandbox_;
  // Read after sandbox_ is built, since members are initialized in declaration order, so the
  // directory is the one inside the sandbox.
  const fs::path guideDir_ = QXZanboUtil::getLocalPageGuideDir();
  std::vector<StartStage> stages_;
  std::unique_ptr<StartSequence> sequence_;
};

TEST_F(StartSequenceTest, WithoutGuidePagesTheTabsFollowTheSplash) {
  struct Case {
    const char* label;
    bool makeDir;
  };
  // A missing guide directory and one holding only a subdirectory both count as no guide pages, so
  // the tabs come straight after the splash.
  for (const Case& c : {Case{"no guide directory", false}, Case{"an empty one", true}}) {
    SCOPED_TRACE(c.label);
    stages_.clear();
    if (c.makeDir) fs::create_directories(guideDir_ / "only-a-directory");
    StartSequence* sequence = nullptr;
    EXPECT_EQ(afterTheSplash(sequence), std::vector{StartStage::Tabs});
  }
}

TEST_F(StartSequenceTest, TheGuideShowsOnceThenGoes) {
  addGuideFiles({"2.png", "1.png"});
  fs::create_directories(guideDir_ / "sub");
  // The pages are full paths sorted by name (2.png was written first but comes second), and the
  // subdirectory is left out.
  EXPECT_EQ(
      StartSequence::guidePages(),
      (std::vector<std::string>{(guideDir_ / "1.png").string(), (guideDir_ / "2.png").string()}));
  StartSequence* sequence = nullptr;
  EXPECT_EQ(afterTheSplash(sequence), std::vector{StartStage::Guide});
  sequence->closeGuide();
  EXPECT_EQ(sequence->stage(), StartStage::Tabs);
  // The stage is Tabs at once, but the guide directory disappears later, so it is polled for.
  EXPECT_TRUE(sandbox_.runUntil([&] { return !fs::exists(guideDir_); }));
  EXPECT_TRUE(StartSequence::guidePages().empty());
}

TEST_F(StartSequenceTest, ASkippedGuideLetsTheTabsFollowAndStaysForALaterStart) {
  addGuideFiles({"1.png"});
  StartSequence* sequence = nullptr;
  // Skipping goes to the tabs without deleting the pages, so the next start still shows the guide.
  EXPECT_EQ(afterTheSplash(sequence, true), std::vector{StartStage::Tabs});
  EXPECT_EQ(StartSequence::guidePages().size(), 1u);
  stages_.clear();
  EXPECT_EQ(afterTheSplash(sequence), std::vector{StartStage::Guide});
}

TEST_F(StartSequenceTest, TheSplashImageIsTheBundlesDefaultOutsideAPeriod) {
  const auto path = StartSequence::splashImagePath();
  ASSERT_TRUE(path);
  EXPECT_TRUE(fs::is_regular_file(*path));
}

}  // namespace
}  // namespace qx
