/*
 * Keeps the stage in a shared State that the splash timer reaches through a weak pointer. When it
 * fires, the timer chooses between guide and tabs from guideSkipped and the guide directory as it
 * stands when the splash ends.
 */
#include "screens/start_sequence.h"

#include <algorithm>

#include "core/dispatch_queue.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "sync/splash.h"

namespace fs = std::filesystem;

namespace qx {

struct StartSequence::State {
  StageChanged stageChanged;
  StartStage stage = StartStage::Splash;
  bool guideSkipped = false;
  TimerId splashTimer = 0;

  void show(StartStage next) {
    stage = next;
    if (stageChanged) stageChanged(next);
  }
};

StartSequence::StartSequence(StageChanged stageChanged) : state_(std::make_shared<State>()) {
  state_->stageChanged = std::move(stageChanged);
  state_->splashTimer =
      platform().mainQueue->postDelayed(kSplashTime, [weak = std::weak_ptr<State>(state_)] {
        auto state = weak.lock();
        if (!state) return;
        // The directory is read when the splash ends, so a skipGuide call made any time before
        // then still sends the start to the tabs.
        const bool guide = !state->guideSkipped && !guidePages().empty();
        state->show(guide ? StartStage::Guide : StartStage::Tabs);
      });
}

StartSequence::~StartSequence() { platform().mainQueue->cancel(state_->splashTimer); }

StartStage StartSequence::stage() const { return state_->stage; }

std::optional<fs::path> StartSequence::splashImagePath() {
  if (!QXSplash::splashImage()) return std::nullopt;
  return QXSplash::splashPath();
}

std::vector<std::string> StartSequence::guidePages() {
  std::vector<std::string> pages;
  std::error_code error;
  // The error_code overloads keep a missing or unreadable directory from throwing; the loop then
  // yields no pages.
  for (const auto& entry : fs::directory_iterator(QXZanboUtil::getLocalPageGuideDir(), error)) {
    if (entry.is_regular_file(error)) pages.push_back(entry.path().string());
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

void StartSequence::skipGuide() { state_->guideSkipped = true; }

void StartSequence::closeGuide() {
  // Outside the guide this does nothing, so the tabs are not announced twice and the directory is
  // not deleted again.
  if (state_->stage != StartStage::Guide) return;
  state_->show(StartStage::Tabs);
  globalQueue(QueuePriority::Low).async([dir = QXZanboUtil::getLocalPageGuideDir()] {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  });
}

}  // namespace qx
