/*
 * Builds the games screen's groups from registry information maps. Each map becomes a wrapped game
 * record, or is dropped when it is not a game. The wrapped records are collected into one
 * QXCateData per category id, held in a map ordered by CateIDOrder, which is then flattened into a
 * vector.
 */
#include "apps/game_groups.h"

#include <charconv>
#include <map>
#include <optional>
#include <string>

#include "apps/app_browser_engine.h"

namespace qx {
namespace {

std::optional<long long> numberOf(const std::string& text) {
  long long number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Only text that is wholly an integer counts: "12" gives 12, while "12a", "" and " 12" give
  // nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// Numeric ids by value and before other texts, which follow in text order.
struct CateIDOrder {
  bool operator()(const std::string& a, const std::string& b) const {
    auto x = numberOf(a), y = numberOf(b);
    // Numeric ids compare by value, so "2" comes before "10". "07" and "7" are both 7, and the tie
    // is broken by text so they stay separate keys.
    if (x && y) return *x < *y || (*x == *y && a < b);
    // A numeric id sorts before a non-numeric one, for example "7" before "abc".
    if (x || y) return x.has_value();
    return a < b;
  }
};

QXCateRecord allGamesRecord() {
  QXCateRecord record;
  record.cateID = kAllGamesCateID;
  record.cateName = kAllGamesCateName;
  return record;
}

// The application wrapped with its category record and flags; none when it is no game.
QXAppRecordWrapPtr gameWrap(const Value& info, const QXAppWrapEngine& engine) {
  auto identifier = QXAppBrowserEngine::getIdentifierWithInfo(info);
  // Skips maps with no identifier, as well as the client itself.
  if (!identifier || QXAppBrowserEngine::isSelfApp(*identifier)) return nullptr;
  auto cate = engine.getCateRecord(*identifier);
  if (!cate || cate->cateID.empty()) return nullptr;
  auto wrap = QXAppRecordWrap::AppRecordWrap(QXAppBrowserEngine::createAppRecord(info));
  if (!wrap->appRecord) return nullptr;
  // Flags are looked up by the category record's appID; no flags gives 0.
  wrap->setAppHasFlags(engine.getHasTypesWithGameID(cate->appID).value_or(0));
  wrap->cateRecord = std::move(cate);
  return wrap;
}

}  // namespace

std::vector<std::shared_ptr<QXCateData>> loadAllAppList(const std::vector<Value>& apps,
                                                        const QXAppWrapEngine& engine,
                                                        bool byCategory) {
  std::map<std::string, std::shared_ptr<QXCateData>, CateIDOrder> groups;
  for (const Value& info : apps) {
    auto wrap = gameWrap(info, engine);
    if (!wrap) continue;
    // In all-games mode every game goes under "-1".
    const QXCateRecord cate = byCategory ? *wrap->cateRecord : allGamesRecord();
    auto& group = groups[cate.cateID];
    // The group is built from the first game's category record; later games with the same id do
    // not change its name.
    if (!group) group = std::make_shared<QXCateData>(cate);
    group->add(*wrap->identifier(), wrap);
  }
  std::vector<std::shared_ptr<QXCateData>> list;
  for (auto& entry : groups) list.push_back(std::move(entry.second));
  return list;
}

}  // namespace qx
