#pragma once
// Notices of the desktop client: the status-bar band, floating notices as toasts, the progress
// overlay over the window, alerts as message dialogs whose two buttons run the alert's blocks.
// Their timings are the overlay models' (main-queue timers); notices that come before the window
// exists show when it attaches, if their time has not run out.
//
// Main thread (the core posts notices there).

#include <adwaita.h>

#include <memory>
#include <string>

#include "hosts/gtk/notice_layer.h"
#include "platform/notices.h"
#include "screens/notice_overlays.h"

namespace qx::gtk_host {

class GtkNotices final : public Notices {
 public:
  // The overlays go over the toast overlay's content (see NoticeLayer). A later attach, for a new
  // window, moves them there.
  void attach(GtkWindow* window, AdwToastOverlay* overlay);

  void statusBar(const std::string& text, double seconds) override;
  void floatingOk(const std::string& text) override;
  void floatingError(const std::string& text) override;
  void alert(Alert alert) override;
  void showProgress(const std::string& text) override;
  void showIndicator(const std::string& text) override;
  void hideProgress() override { progress_.dismiss(); }

  const StatusBand& band() const { return band_; }
  const ProgressOverlay& progress() const { return progress_; }
  const FloatingNotice& floating() const { return floating_; }
  // None before attach.
  const NoticeLayer* layer() const { return layer_.get(); }

 private:
  GtkWindow* window_ = nullptr;
  StatusBand band_;
  FloatingNotice floating_;
  ProgressOverlay progress_;
  std::unique_ptr<NoticeLayer> layer_;  // after the models: it disconnects from them first
};

}  // namespace qx::gtk_host
