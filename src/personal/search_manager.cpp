/*
 * Requests search suggestions from the portal, tagging each request with its keyword. The answer
 * is cached in memory under that keyword and passed to the delegate along with the keyword.
 */
#include "personal/search_manager.h"

#include "base/string_extension.h"
#include "base/value_json.h"
#include "net/portal_url.h"

namespace {
constexpr char kKeywordKey[] = "keyword";
}

std::string QXSearchManager::suggestionUrl(const std::string& keyword) {
  return qx::portalUrl("/autocomplete.html", "kwd=" + qx::URLEncoding(keyword));
}

void QXSearchManager::searchFromKeyword(const std::string& keyword) {
  m_keyword = keyword;
  // The keyword travels as user info so the answer is filed under the keyword it was asked for; if
  // GET returns nothing, m_keyword still changes.
  if (auto request = GET(suggestionUrl(keyword))) request->setUserInfo({{kKeywordKey, keyword}});
}

std::optional<QXSearchManager::Suggestions> QXSearchManager::searchFromKeywordFromCache(
    const std::string& keyword) const {
  auto cached = m_cache.getCache(keyword);
  // An empty cached list counts as no cache, so a cached failure triggers a new request.
  if (keyword.empty() || !cached || cached->array().empty()) return std::nullopt;
  Suggestions suggestions;
  for (const qx::Value& name : cached->array()) suggestions.push_back(name.asString());
  return suggestions;
}

QXSearchManager::Suggestions QXSearchManager::parseSuggestions(const std::string& json) {
  Suggestions suggestions;
  auto parsed = qx::parseJson(json);
  // Text that is not valid JSON gives no suggestions.
  if (!parsed) return suggestions;
  for (const qx::Value& element : parsed->array()) {
    // Elements without a string "name" are skipped.
    if (auto name = element["name"].stringValue()) suggestions.push_back(*name);
  }
  return suggestions;
}

void QXSearchManager::handleRequest(const QXRequestPtr& request) {
  // States other than success or failure are ignored.
  if (!request->stateSucceed() && !request->stateFailed()) return;
  std::string keyword = request->userInfoValue<std::string>(kKeywordKey).value_or("");
  Suggestions suggestions;
  if (request->stateSucceed()) suggestions = parseSuggestions(request->responseString());
  // A failure is cached as an empty list.
  m_cache.setCache(keyword, qx::Value(qx::Array(suggestions.begin(), suggestions.end())));
  if (delegate_) delegate_(keyword, suggestions);
}
