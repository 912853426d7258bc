#pragma once
// Draws the notice overlays over the window's content: the status-bar band at the top edge, the
// progress box at its height with its spinner, and floating notices as toasts with their icon.
// What shows when comes from the overlay models; the layer only follows their changes.
//
// Main thread. The layer stops drawing when its widgets go with the window (notices keep coming
// after the window has closed) and disconnects from the models when destroyed.

#include <adwaita.h>

#include "screens/notice_overlays.h"

namespace qx::gtk_host {

class NoticeLayer {
 public:
  // Puts a GtkOverlay between the toast overlay and its child, with the band and the box on it.
  NoticeLayer(AdwToastOverlay* toasts, StatusBand& band, FloatingNotice& floating,
              ProgressOverlay& progress);
  ~NoticeLayer();
  NoticeLayer(const NoticeLayer&) = delete;
  NoticeLayer& operator=(const NoticeLayer&) = delete;

  // For tests: the revealers of the band and the box, and the toast of the floating notice.
  GtkRevealer* bandRevealer() const { return GTK_REVEALER(band_); }
  GtkRevealer* progressRevealer() const { return GTK_REVEALER(progress_); }
  AdwToast* toast() const { return toast_; }

 private:
  void drawBand();
  void drawFloating();
  void drawProgress();
  // The models stop calling the layer.
  void detach();
  static void onDestroyed(GtkWidget* root, gpointer self);
  static gboolean placeChild(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* where,
                             gpointer self);

  AdwToastOverlay* toasts_;
  GtkWidget* root_ = nullptr;  // the layer's GtkOverlay; none once destroyed
  StatusBand& bandModel_;
  FloatingNotice& floatingModel_;
  ProgressOverlay& progressModel_;
  GtkWidget* band_;
  GtkWidget* bandLabel_;
  GtkWidget* progress_;
  GtkWidget* progressLabel_;
  GtkWidget* spinner_;
  AdwToast* toast_ = nullptr;  // the floating notice shown, one reference of ours
};

}  // namespace qx::gtk_host
