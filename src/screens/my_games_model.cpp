/*
 * Groups the installed apps by category and shows the chosen group's apps in rows of kPerRow. An
 * all-games group is always kept first. reload gathers groups from two passes of loadAllAppList,
 * and setGroups guarantees the leading all-games group and a valid chosen_ index. A per-game menu
 * opened by identifier (menu_) drives opening, uninstalling, strategy, forum and details. Each of
 * these looks the app up again through wrapOf, so an app deleted in the meantime gives nothing.
 * Confirmed uninstalls wait in uninstalling_ until onUnInstallComplete announces them and removes
 * the app from every group.
 */
#include "screens/my_games_model.h"

#include <algorithm>

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/game_groups.h"
#include "apps/install_pkg_engine.h"
#include "apps/update_engine.h"
#include "apps/update_ignore_manager.h"
#include "core/dispatch_queue.h"
#include "core/string_table.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {
namespace {

// This placeholder is used when the loaded groups do not begin with the all-games category.
std::shared_ptr<QXCateData> emptyAllGamesGroup() {
  QXCateRecord record;
  record.cateID = kAllGamesCateID;
  record.cateName = kAllGamesCateName;
  return std::make_shared<QXCateData>(record);
}

// Every per-game record carries the game id and events::kThree as its two fields.
void logWithGame(events::Record record, const std::string& gameID) {
  QXLogCollect::addLogWithFormat(record, {gameID, events::kThree});
}

}  // namespace

void MyGamesModel::reload() {
  auto apps = QXAppMgrCore::appBrowserEngine().getAppsList();
  auto engine = QXAppMgrCore::appWrapEngine();
  // Groups from the false pass come first, and those from the true pass are appended after them.
  Groups groups = loadAllAppList(apps, *engine, false);
  for (auto& group : loadAllAppList(apps, *engine, true)) groups.push_back(std::move(group));
  setGroups(std::move(groups));
}

// If the chosen index no longer fits, the choice goes back to the all-games group. For example,
// chosen_ 3 with only 2 groups becomes 0.
void MyGamesModel::setGroups(Groups groups) {
  if (groups.empty() || groups.front()->cateRecord().cateID != kAllGamesCateID)
    groups.insert(groups.begin(), emptyAllGamesGroup());
  groups_ = std::move(groups);
  if (chosen_ >= groups_.size()) chosen_ = 0;
}

std::vector<std::string> MyGamesModel::comboTexts() const {
  std::vector<std::string> texts;
  for (const auto& group : groups_)
    texts.push_back(group->cateName() + "(" + std::to_string(group->count()) + ")");
  return texts;
}

std::string MyGamesModel::comboText() const {
  auto texts = comboTexts();
  // Before any groups are set, groups_ is empty, so the all-games name with "(0)" is shown.
  return chosen_ < texts.size() ? texts[chosen_] : std::string(kAllGamesCateName) + "(0)";
}

void MyGamesModel::chooseGroup(std::size_t index) {
  closeMenu();
  // An index out of range keeps the previous choice, but the menu still closes and the press is
  // still logged.
  if (index < groups_.size()) chosen_ = index;
  QXLogCollect::addLogWithKey(events::kBtnMgClassifyView);
}

std::vector<MyGamesModel::Row> MyGamesModel::rows() const {
  std::vector<Row> rows;
  if (chosen_ >= groups_.size()) return rows;
  for (const auto& wrap : groups_[chosen_]->getSortListWithCreateDate()) {
    // A new row starts when there is none yet or the last one is full. With 7 games and a kPerRow
    // of 3, the rows hold 3, 3 and 1.
    if (rows.empty() || rows.back().size() == kPerRow) rows.emplace_back();
    rows.back().push_back(wrap);
  }
  return rows;
}

// Returns the first match across all groups, searching in group order.
QXAppRecordWrapPtr MyGamesModel::wrapOf(const std::string& identifier) const {
  for (const auto& group : groups_)
    for (const auto& wrap : group->getList())
      if (wrap->identifier() == identifier) return wrap;
  return nullptr;
}

std::optional<GameMenu> MyGamesModel::openMenu(const std::string& identifier) {
  auto wrap = wrapOf(identifier);
  // An unknown identifier returns nothing and leaves any menu that is already open untouched.
  if (!wrap) return std::nullopt;
  GameMenu menu;
  menu.identifier = identifier;
  menu.name = wrap->displayName().value_or("");
  menu.openEnabled = QXAppMgrCore::appBrowserEngine().isCanOpenApp(identifier);
  menu.strategyEnabled = wrap->hasFlag(QXAppRecordWrap::kHasStrategy);
  menu.forumEnabled = wrap->hasFlag(QXAppRecordWrap::kHasForum);
  menu.detailsEnabled = wrap->hasFlag(QXAppRecordWrap::kHasDetail);
  menu_ = menu;
  logWithGame(events::kBtnMgClick, wrap->gameID().value_or(""));
  return menu_;
}

QXAppRecordWrapPtr MyGamesModel::openWrap() const {
  return menu_ ? wrapOf(menu_->identifier) : nullptr;
}

std::string MyGamesModel::openGameID() const {
  auto wrap = openWrap();
  return wrap ? wrap->gameID().value_or("") : "";
}

void MyGamesModel::openGame() {
  if (!menu_) return;
  std::string gameID = openGameID();
  // The game id is taken before the asynchronous open. Closing the menu and logging happen only if
  // the app actually opened. The callback holds `this`, so the model must outlive it.
  QXZanboUtil::openApp(menu_->identifier, [this, gameID](bool opened) {
    if (!opened) return;
    closeMenu();
    logWithGame(events::kBtnMgOpen, gameID);
  });
}

void MyGamesModel::uninstall() {
  if (!menu_) return;
  std::string identifier = menu_->identifier;
  std::string name = menu_->name;
  // The press is logged before the self-app check, so a refused attempt is recorded too.
  logWithGame(events::kBtnMgUninstall, openGameID());
  if (QXZanboUtil::isSelfApp(identifier)) {
    QXZanboUtil::alertAfterBtnLeft("不能卸载该应用!!!", nullptr);
    return;
  }
  // After the user confirms, the work is posted back to the main queue. The identifier and name
  // are remembered for the completion notice, and the uninstall itself runs on the default global
  // queue.
  QXZanboUtil::alertAfterBtnLeft(localizedString("alertUnstallMsg"), [this, identifier, name] {
    platform().mainQueue->post([this, identifier, name] {
      closeMenu();
      uninstalling_.emplace_back(identifier, name);
      globalQueue(QueuePriority::Default).async([identifier] {
        QXAppMgrCore::installPkgEngine().unInstallInQueue(identifier);
      });
    });
  });
}

// A completion this model did not ask for still removes the app, but shows no notice.
void MyGamesModel::onUnInstallComplete(const std::string& identifier) {
  auto asked = std::find_if(uninstalling_.begin(), uninstalling_.end(),
                            [&identifier](const auto& entry) { return entry.first == identifier; });
  if (asked != uninstalling_.end()) {
    QXZanboUtil::notifyOKToView(asked->second + " 卸载成功");
    uninstalling_.erase(asked);
  }
  deleteItem(identifier);
}

// The chosen group is remembered by pointer. The identifier is removed from every group, and
// groups left empty are dropped, except the first (all-games), because remove_if starts at begin()
// + 1. If the chosen group was dropped, the choice falls back to index 0. A menu open for that app
// is closed.
void MyGamesModel::deleteItem(const std::string& identifier) {
  if (groups_.empty()) return;
  auto chosenGroup = chosen_ < groups_.size() ? groups_[chosen_] : nullptr;
  for (auto& group : groups_) group->remove(identifier);
  groups_.erase(std::remove_if(groups_.begin() + 1, groups_.end(),
                               [](const auto& group) { return group->count() == 0; }),
                groups_.end());
  auto still = std::find(groups_.begin(), groups_.end(), chosenGroup);
  chosen_ = still == groups_.end() ? 0 : static_cast<std::size_t>(still - groups_.begin());
  if (menu_ && menu_->identifier == identifier) closeMenu();
}

std::optional<PageToOpen> MyGamesModel::strategy() {
  std::string gameID = openGameID();
  if (gameID.empty()) return std::nullopt;
  logWithGame(events::kBtnMgStrategy, gameID);
  // Strategy needs a game id. Without one nothing is logged or returned.
  return PageToOpen{QXZanboUtil::getLocalPageWithGameID(gameID, "cdetaillink/newslist.html"), true};
}

// Forum needs only an open menu. An empty game id still produces an address, ending in "gid=".
std::optional<PageToOpen> MyGamesModel::forum() {
  if (!menu_) return std::nullopt;
  std::string gameID = openGameID();
  logWithGame(events::kBtnMgBbs, gameID);
  return PageToOpen{
      QXZanboUtil::getUrlStr(platform().portal.secondary + "/tclient/gobbs.html", "gid=" + gameID),
      false};
}

std::optional<PageToOpen> MyGamesModel::details() {
  auto wrap = openWrap();
  std::string gameID = openGameID();
  // A non-empty game id means openWrap found a wrap, so the wrap is not null below.
  if (gameID.empty()) return std::nullopt;
  logWithGame(events::kBtnMgGame, gameID);
  // App type 1 and app type 0 open different local detail pages. Any other type returns nothing,
  // although the press has already been logged.
  const char* page = wrap->getAppType() == 1   ? "cdetaillink/netgamedetail.html"
                     : wrap->getAppType() == 0 ? "cdetaillink/sipgamedetail.html"
                                               : nullptr;
  if (!page) return std::nullopt;
  return PageToOpen{QXZanboUtil::getLocalPageWithGameID(gameID, page), true};
}

void MyGamesModel::chooseBarItem(int item) {
  static constexpr events::Record records[] = {
      events::kTabMyGamesGames, events::kTabMyGamesUpgradable, events::kTabMyGamesFavourites};
  // Items 0 to 2 index the records table. Anything else is ignored without changing the bar item.
  if (item < 0 || item > 2) return;
  barItem_ = item;
  closeMenu();
  QXLogCollect::addLogWithKey(records[item]);
}

// Counts the update engine's entries whose identifier is not on the ignore list, where a missing
// identifier is checked as "". It is recomputed on every call.
std::size_t MyGamesModel::upgradeCount() {
  auto& ignored = QXUpdateIgnoreManager::sharedInstance();
  std::size_t count = 0;
  for (const auto& record : QXAppMgrCore::updateEngine().getMutableList())
    if (!ignored.isInlist(record->identifier.get().value_or(""))) ++count;
  return count;
}

}  // namespace qx
