#pragma once
// Asks the portal for search suggestions of a keyword ("/autocomplete.html?kwd=") and keeps each
// answer in memory under the keyword it was asked for, so an answer that arrives after a newer
// request is neither filed under the newer keyword nor shown for it.
//
// Threads: main queue only (requests are made and heard there). Owned by a std::shared_ptr, as
// every responder is.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/memory_cache.h"
#include "net/request_responder.h"

class QXSearchManager final : public QXRequestResponder {
 public:
  using Suggestions = std::vector<std::string>;
  // Told each answer (empty after a failure) with the keyword it belongs to.
  using Delegate = std::function<void(const std::string& keyword, const Suggestions&)>;

  static std::shared_ptr<QXSearchManager> create() { return std::make_shared<QXSearchManager>(); }

  // Remembers the keyword as the current one and sends the request.
  void searchFromKeyword(const std::string& keyword);
  // The cached non-empty suggestions of exactly this keyword.
  std::optional<Suggestions> searchFromKeywordFromCache(const std::string& keyword) const;
  const std::string& keyword() const { return m_keyword; }
  void flushMemory() { m_cache.flushMemory(); }
  void setDelegate(Delegate delegate) { delegate_ = std::move(delegate); }

  void handleRequest(const QXRequestPtr& request) override;

  // The names of the elements of a JSON list that are maps with a "name".
  static Suggestions parseSuggestions(const std::string& json);
  static std::string suggestionUrl(const std::string& keyword);

 private:
  std::string m_keyword;
  QXMemoryCache m_cache;
  Delegate delegate_;
};
