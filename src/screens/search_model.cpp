/*
 * Drives the search list. setText takes cached suggestions at once or marks a request pending.
 * handleTick sends it after a pause while focused. onSuggestions accepts only an answer for the
 * current text. Callbacks reach the model through a weak pointer to self_, so one arriving after
 * destruction does nothing.
 */
#include "screens/search_model.h"

#include <algorithm>
#include <cctype>

#include "net/zanbo_util.h"
#include "personal/search_history_manager.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {
namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

SearchModel::SearchModel() {
  std::weak_ptr<SearchModel*> self = self_;
  manager_->setDelegate([self](const std::string& keyword, const auto& result) {
    if (auto model = self.lock()) (*model)->onSuggestions(keyword, result);
  });
}

SearchModel::~SearchModel() {
  // The delegate is cleared and running requests cancelled here because the manager may outlive
  // the model while a request runs.
  manager_->setDelegate(nullptr);
  manager_->cancelRequests();
}

std::vector<std::string> SearchModel::history() const {
  return QXSearchHistoryManager::sharedSearchHistoryManager().getSearchList();
}

void SearchModel::focus() {
  observeTick();
  // A request left pending from before the field lost focus is dropped; the next setText decides
  // again.
  pending_ = false;
}

void SearchModel::blur() { unobserveTick(); }

void SearchModel::setText(const std::string& text) {
  text_ = text;
  if (text.empty()) {
    suggestions_.clear();
    pending_ = false;
    return;
  }
  // Each keystroke restarts the pause. Keys 0.3 s apart never reach kPauseSeconds, so the request
  // goes out 0.5 s after the last one.
  sincePause_ = 0;
  if (auto cached = manager_->searchFromKeywordFromCache(text)) {
    suggestions_ = *cached;
    pending_ = false;
  } else {
    pending_ = true;
  }
}

void SearchModel::handleTick(double elapsedSeconds) {
  sincePause_ += elapsedSeconds;
  if (!pending_ || sincePause_ < kPauseSeconds) return;
  // Any earlier request still running is cancelled before asking for the current text.
  manager_->cancelRequests();
  manager_->searchFromKeyword(text_);
  pending_ = false;
  sincePause_ = 0;
}

// An answer for a keyword that is no longer typed is kept in the cache only.
void SearchModel::onSuggestions(const std::string& keyword,
                                const QXSearchManager::Suggestions& result) {
  if (keyword != text_ || result.empty()) return;
  suggestions_ = result;
  if (changed) changed();
}

std::vector<std::string> SearchModel::matching(const std::vector<std::string>& source,
                                               const std::string& text) {
  std::vector<std::string> matches;
  std::string needle = lowered(text);
  for (const std::string& entry : source)
    if (lowered(entry).find(needle) != std::string::npos) matches.push_back(entry);
  return matches;
}

std::vector<std::string> SearchModel::shown() const {
  // Old suggestions stay while a new request is pending, and they are filtered by the current
  // text. Suggestions kept for "ab" show only entries containing "abc" once "abc" is typed.
  if (!text_.empty()) return matching(suggestions_.empty() ? history() : suggestions_, text_);
  auto recent = history();
  if (recent.size() > kRecentCount) recent.resize(kRecentCount);
  return recent;
}

std::optional<std::string> SearchModel::submit() {
  if (text_.empty()) {
    QXZanboUtil::alertAfterBtnLeft("请输入要搜索的关键字", nullptr);
    return std::nullopt;
  }
  blur();
  QXSearchHistoryManager::sharedSearchHistoryManager().addSearchWord(text_);
  return text_;
}

std::optional<std::string> SearchModel::choose(const std::string& suggestion) {
  text_ = suggestion;
  pending_ = false;
  return submit();
}

void SearchModel::clearHistory() {
  std::weak_ptr<SearchModel*> self = self_;
  QXZanboUtil::alertAfterBtnLeft("是否清除全部历史记录", [self] {
    QXSearchHistoryManager::sharedSearchHistoryManager().chearAllHistory();
    auto model = self.lock();
    if (!model) return;
    (*model)->suggestions_.clear();
    if ((*model)->changed) (*model)->changed();
  });
}

std::string SearchModel::resultsAddress(const std::string& keyword) {
  QXLogCollect::addLogWithFormat(events::kBtnSearch, {keyword});
  return QXZanboUtil::getLocalPageSearch(keyword);
}

}  // namespace qx
