#pragma once
// My games: the page's own bar ("游戏", "可升级" with the upgrade badge, "收藏") over the grid of
// installed games (the category drop-down, four to a row, the menu that opens under a row), the
// update page and the favourites page. Taps go to the model, which records them; the uninstall
// notice comes when the install engine reports the removal.
//
// Main thread.

#include <memory>

#include "hosts/gtk/screen_host.h"
#include "hosts/gtk/screens/engine_events.h"
#include "hosts/gtk/screens/favorites_page.h"
#include "hosts/gtk/screens/screen_base.h"
#include "hosts/gtk/screens/updates_page.h"
#include "hosts/gtk/tab_bar.h"
#include "screens/my_games_model.h"

namespace qx::gtk_host {

class MyGamesScreen final : public ScreenBase {
 public:
  explicit MyGamesScreen(ScreenHost& host);
  void reload() override;
  // "games", "updates" or "favourites".
  bool showPart(const std::string& part) override;

 private:
  GtkWidget* buildGrid();
  void chooseBarItem(int item);
  void render();
  void renderComboBox();
  GtkWidget* gridRow(const MyGamesModel::Row& row);
  GtkWidget* slot(const QXAppRecordWrapPtr& wrap);
  GtkWidget* menuFor(const GameMenu& menu);
  void showBadge(std::size_t count);
  void openPage(const std::optional<PageToOpen>& page);

  MyGamesModel model_;
  TabBar bar_;
  GtkWidget* stack_ = nullptr;
  GtkWidget* comboButton_ = nullptr;
  GtkWidget* comboList_ = nullptr;
  GtkWidget* rows_ = nullptr;
  GtkWidget* scroller_ = nullptr;
  GtkWidget* empty_ = nullptr;
  UpdatesPage updates_;
  FavoritesPage favorites_;
  std::unique_ptr<EngineEvents> events_;
};

}  // namespace qx::gtk_host
