#pragma once
// The keyword screen of search: the recent words (the first 20 of the history, with the
// "清空历史记录" row), suggestions from the portal asked for only after typing has paused for half
// a second and only when the cache has none for the typed text, and the search itself, which
// stores the word and gives the address of its result page.
//
// Threads: main queue. Ticks come from the client's ticker while the field has focus, so the
// pause is measured on the platform clock.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ticker.h"
#include "personal/search_manager.h"

namespace qx {

class SearchModel final : public TickObserver {
 public:
  static constexpr double kPauseSeconds = 0.5;
  static constexpr std::size_t kRecentCount = 20;
  static constexpr const char* kClearRow = "清空历史记录";

  SearchModel();
  ~SearchModel() override;

  void focus();
  void blur();
  void setText(const std::string& text);
  const std::string& text() const { return text_; }
  void handleTick(double elapsedSeconds) override;

  // The texts the list shows, then whether the clear row follows them.
  std::vector<std::string> shown() const;
  bool clearRowShown() const { return text_.empty() && !shown().empty(); }
  bool requestPending() const { return pending_; }

  // The return key: an empty field asks "请输入要搜索的关键字" and gives nothing; otherwise the
  // word goes into the history and comes back, for the search tab to load its result page.
  std::optional<std::string> submit();
  std::optional<std::string> choose(const std::string& suggestion);
  // Asks "是否清除全部历史记录"; on confirmation the history and the list are emptied.
  void clearHistory();

  // Runs when what shown() gives changed without a call into the model: portal suggestions
  // arrived, or the history was cleared on confirmation.
  std::function<void()> changed;

  // The result page for a keyword, as the search tab loads it; records the search.
  static std::string resultsAddress(const std::string& keyword);
  // The source texts that contain the typed text, ignoring letter case, in source order.
  static std::vector<std::string> matching(const std::vector<std::string>& source,
                                           const std::string& text);

 private:
  void onSuggestions(const std::string& keyword, const QXSearchManager::Suggestions& result);
  std::vector<std::string> history() const;

  std::shared_ptr<QXSearchManager> manager_ = QXSearchManager::create();
  std::string text_;
  std::vector<std::string> suggestions_;  // the source while the field is not empty
  double sincePause_ = 0;
  bool pending_ = false;
  // The answer's callback can outlive the model: the manager lives while its request runs.
  std::shared_ptr<SearchModel*> self_ = std::make_shared<SearchModel*>(this);
};

}  // namespace qx
