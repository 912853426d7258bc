#pragma once
// The favourites page inside my games: favourite games ("游戏") and bookmarked pages ("书签"),
// each opening in the browser when tapped, with edit mode, select-all and the foot bar's
// "取消收藏". Taps go to the model, which records them.
//
// Main thread.

#include "hosts/gtk/screens/screen_base.h"
#include "hosts/gtk/screens/segment_bar.h"
#include "hosts/gtk/screens/widgets.h"
#include "screens/favorites_model.h"

namespace qx::gtk_host {

class FavoritesPage final : public ScreenBase {
 public:
  FavoritesPage();
  void reload() override;

 private:
  void chooseSegment(int segment);
  void render();
  GtkWidget* favoriteRow(const FavoriteRow& row);
  ListPage& front() { return model_.segment() == FavoritesModel::Games ? games_ : pages_; }

  FavoritesModel model_;
  SegmentBar bar_;
  GtkWidget* stack_;
  ListPage games_;
  ListPage pages_;
};

}  // namespace qx::gtk_host
