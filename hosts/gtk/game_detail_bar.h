#pragma once
// The game-detail screen's bottom bar (favourite, the one main package button, pause, share),
// under the detail page's typed local browser. The browser screen that holds it forwards what the
// page tells the screen on top: the game's download record and the package state broadcasts.
//
// Main thread.

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "apps/download_record.h"
#include "hosts/gtk/screen_host.h"

namespace qx::gtk_host {

class GameDetailBar {
 public:
  virtual ~GameDetailBar() = default;
  // pageUrl is the detail page's address (favourites by address need it).
  static std::unique_ptr<GameDetailBar> create(ScreenHost& host, const std::string& pageUrl);

  // Owned by the bar; the browser screen adds it under its web view. Its buttons are named
  // "favorite", "main", "pause" and "share" (widget names).
  virtual GtkWidget* widget() = 0;
  virtual void setDownloadInfo(const QXDownloadRecordPtr& record) = 0;
  virtual void appStateChange(int state, const std::string& identifier,
                              const std::string& version) = 0;
};

}  // namespace qx::gtk_host
