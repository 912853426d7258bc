#pragma once
// The update page inside my games: "可升级" (one upgrade, "全部升级", the expanded description
// with its ignore toggle) and "已忽略" (un-ignore). Taps go to the model, which records them and
// applies the download checks; the lists move between each other at the next reload.
//
// Main thread.

#include <functional>
#include <memory>

#include "hosts/gtk/screens/engine_events.h"
#include "hosts/gtk/screens/screen_base.h"
#include "hosts/gtk/screens/segment_bar.h"
#include "hosts/gtk/screens/widgets.h"
#include "screens/updates_model.h"

namespace qx::gtk_host {

class UpdatesPage final : public ScreenBase {
 public:
  // countChanged gets the number of upgrades offered after every reload (the badge).
  explicit UpdatesPage(std::function<void(std::size_t)> countChanged);
  void reload() override;

 private:
  void chooseSegment(int segment);
  void render();
  GtkWidget* upgradeRow(const UpgradeRow& row);
  GtkWidget* descriptionRow(const UpgradeRow& row);
  GtkWidget* ignoredRow(const IgnoredRow& row);
  // The lists change a moment after an ignore, as the row's own change settles.
  void reloadSoon();

  UpdatesModel model_;
  std::function<void(std::size_t)> countChanged_;
  SegmentBar bar_;
  GtkWidget* stack_;
  ListPage upgrades_;
  ListPage ignored_;
  std::unique_ptr<EngineEvents> events_;
};

}  // namespace qx::gtk_host
