#pragma once
// The my-games grid: the installed games by category, four to a row, the category drop-down
// (the all-games group first, "%@(%d)" per group), the per-game menu with its enabling and
// actions, the uninstall, and the upgrade badge of "可升级".
//
// Threads: main queue. The view calls onUnInstallComplete there when the install engine reports
// the removal.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/cate_data.h"

namespace qx {

struct GameMenu {
  std::string identifier;
  std::string name;
  bool openEnabled = false;
  bool strategyEnabled = false;
  bool forumEnabled = false;
  bool detailsEnabled = false;
};

// Where a menu action leads: a local page (opened in the local browser) or a web address.
struct PageToOpen {
  std::string address;
  bool local = false;
};

class MyGamesModel {
 public:
  using Groups = std::vector<std::shared_ptr<QXCateData>>;
  using Row = std::vector<QXAppRecordWrapPtr>;
  static constexpr std::size_t kPerRow = 4;
  static constexpr const char* kEmptyText = "没有游戏哦，快去下载一个玩玩~";

  // The registry's games grouped again; the chosen index falls back to 0 when out of range.
  void reload();
  // All-games group first, then one per category; the all-games group is added when missing.
  void setGroups(Groups groups);
  const Groups& groups() const { return groups_; }

  std::vector<std::string> comboTexts() const;
  std::string comboText() const;
  std::size_t chosen() const { return chosen_; }
  // A category chosen in the drop-down; closes the open menu.
  void chooseGroup(std::size_t index);
  std::vector<Row> rows() const;
  bool emptyShown() const { return rows().empty(); }

  // The icon tapped: its menu opens.
  std::optional<GameMenu> openMenu(const std::string& identifier);
  const std::optional<GameMenu>& menu() const { return menu_; }
  void closeMenu() { menu_.reset(); }

  // Menu actions on the open menu's game.
  void openGame();
  // Asks first ("alertUnstallMsg"); the client itself is refused with "不能卸载该应用!!!".
  void uninstall();
  std::optional<PageToOpen> strategy();
  std::optional<PageToOpen> forum();
  std::optional<PageToOpen> details();

  // The removal went through: the notice "%@ 卸载成功" and the game leaves every group.
  void onUnInstallComplete(const std::string& identifier);
  // Removes the game from every group; empty category groups go, the all-games group stays.
  void deleteItem(const std::string& identifier);

  // The page's own bottom bar: 0 the grid ("游戏"), 1 upgrades ("可升级"), 2 favourites ("收藏").
  void chooseBarItem(int item);
  int barItem() const { return barItem_; }

  // Upgrades the update engine holds now for games not ignored: the badge of "可升级".
  static std::size_t upgradeCount();

 private:
  QXAppRecordWrapPtr wrapOf(const std::string& identifier) const;
  QXAppRecordWrapPtr openWrap() const;
  std::string openGameID() const;

  Groups groups_;
  std::size_t chosen_ = 0;
  int barItem_ = 0;
  std::optional<GameMenu> menu_;
  // Names of games whose removal was asked for, kept until the removal is reported.
  std::vector<std::pair<std::string, std::string>> uninstalling_;
};

}  // namespace qx
