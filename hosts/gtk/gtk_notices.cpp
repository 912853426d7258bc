/*
 * Logs each notice and passes it to its overlay model, and shows alerts as Adwaita message dialogs
 * whose answer runs one of the alert's blocks. attach records the window that dialogs are parented
 * to and rebuilds the NoticeLayer over the given toast overlay.
 */
#include "hosts/gtk/gtk_notices.h"

#include <memory>

#include "base/log.h"

namespace qx::gtk_host {
namespace {

void answered(AdwMessageDialog*, const char* response, gpointer data) {
  // Takes back the heap copy of the alert made in alert and frees it when this handler returns.
  std::unique_ptr<Alert> alert(static_cast<Alert*>(data));
  // Any response other than "left", "right" included, runs onRight; an empty block is skipped.
  const auto& block = std::string(response) == "left" ? alert->onLeft : alert->onRight;
  if (block) block();
}

}  // namespace

void GtkNotices::attach(GtkWindow* window, AdwToastOverlay* overlay) {
  window_ = window;
  // The old layer is destroyed before the new one is made, so it lets go of the shared models
  // first.
  layer_.reset();
  layer_ = std::make_unique<NoticeLayer>(overlay, band_, floating_, progress_);
}

void GtkNotices::statusBar(const std::string& text, double seconds) {
  logLine("notice: " + text);
  band_.show(text, seconds);
}

void GtkNotices::floatingOk(const std::string& text) {
  logLine("notice: " + text);
  floating_.show(text, FloatingNotice::Icon::Ok);
}

void GtkNotices::floatingError(const std::string& text) {
  logLine("notice: " + text);
  floating_.show(text, FloatingNotice::Icon::Error);
}

void GtkNotices::showProgress(const std::string& text) {
  logLine("notice: " + text);
  progress_.showStatus(text);
}

void GtkNotices::showIndicator(const std::string& text) {
  logLine("notice: " + text);
  progress_.showIndicator(text);
}

void GtkNotices::alert(Alert alert) {
  logLine("alert: " + alert.message);
  GtkWidget* dialog = adw_message_dialog_new(window_, alert.title.c_str(), alert.message.c_str());
  auto* dialogView = ADW_MESSAGE_DIALOG(dialog);
  adw_message_dialog_add_response(dialogView, "left", alert.leftTitle.c_str());
  // Without a right title the dialog has only the "left" response.
  if (!alert.rightTitle.empty())
    adw_message_dialog_add_response(dialogView, "right", alert.rightTitle.c_str());
  // Closing the dialog counts as the right button, or as the left one when it is the only one.
  adw_message_dialog_set_close_response(dialogView, alert.rightTitle.empty() ? "left" : "right");
  g_signal_connect(dialog, "response", G_CALLBACK(answered), new Alert(std::move(alert)));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace qx::gtk_host
