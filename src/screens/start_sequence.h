#pragma once
// The start of the main window: the splash for 2 seconds, then the guide when guide pages exist,
// else the tabs; leaving the guide shows the tabs and deletes the guide pages, so each set of
// them shows once.
//
// Threads: the main queue. The splash timer runs on the main queue's delays (a test's ManualClock
// moves them); destroying the sequence cancels it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

enum class StartStage { Splash, Guide, Tabs };

class StartSequence {
 public:
  static constexpr std::chrono::milliseconds kSplashTime{2000};
  using StageChanged = std::function<void(StartStage)>;

  // Shows the splash and starts its timer.
  explicit StartSequence(StageChanged stageChanged);
  ~StartSequence();
  StartSequence(const StartSequence&) = delete;
  StartSequence& operator=(const StartSequence&) = delete;

  StartStage stage() const;
  // The splash image of its period (the bundle's default outside it); nothing when there is none.
  static std::optional<std::filesystem::path> splashImagePath();
  // The files (not directories) of the guide directory, by name; empty when there is none.
  static std::vector<std::string> guidePages();
  // Before the splash ends: the tabs follow it even when guide pages exist (a start that asked for
  // a tab), and the pages stay for a later start.
  void skipGuide();
  // The guide was left: the tabs show and the guide directory is deleted on a low-priority queue.
  void closeGuide();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qx
