#pragma once
// The download manager: "下载中" with live progress, speed, the row buttons and the batches of
// the foot bar, and "已下载" with install and delete, behind one segment bar with select-all and
// edit. Every tap goes to the model, which records it; engine events redraw the rows.
//
// Main thread.

#include <map>
#include <memory>
#include <string>

#include "hosts/gtk/screens/engine_events.h"
#include "hosts/gtk/screens/screen_base.h"
#include "hosts/gtk/screens/segment_bar.h"
#include "hosts/gtk/screens/widgets.h"
#include "screens/download_manager_model.h"

namespace qx::gtk_host {

class DownloadManagerScreen final : public ScreenBase {
 public:
  DownloadManagerScreen();
  void reload() override;
  // "downloading" or "downloaded".
  bool showPart(const std::string& part) override;

 private:
  // The parts of a downloading row that live progress changes.
  struct LiveRow {
    GtkWidget* status;
    GtkWidget* speed;
    GtkWidget* progress;
  };

  void chooseSegment(int segment);
  void render();
  void renderBar();
  void renderDownloading();
  void renderDownloaded();
  GtkWidget* downloadingRow(const DownloadingRow& row);
  GtkWidget* downloadedRow(const DownloadedRow& row);
  // A row's tap or button: the action, then the list drawn again from the model.
  void actOn(gpointer widget, const char* signal, std::function<void()> action);
  GtkWidget* actingButton(const char* title, const char* style, std::function<void()> action);
  void updateLive(const QXDownloadRecordPtr& record);
  void batch(void (DownloadingModel::*run)(std::function<void()>));

  DownloadManagerModel model_;
  SegmentBar bar_;
  GtkWidget* stack_;
  ListPage downloading_;
  ListPage downloaded_;
  std::map<std::string, LiveRow> live_;
  std::unique_ptr<EngineEvents> events_;
};

}  // namespace qx::gtk_host
