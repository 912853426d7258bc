#include "hosts/gtk/gtk_notices.h"

#include <cmath>
#include <memory>

#include "base/log.h"

namespace qx::gtk_host {
namespace {

void answered(AdwMessageDialog*, const char* response, gpointer data) {
  std::unique_ptr<Alert> alert(static_cast<Alert*>(data));
  const auto& block = std::string(response) == "left" ? alert->onLeft : alert->onRight;
  if (block) block();
}

}  // namespace

void GtkNotices::attach(GtkWindow* window, AdwToastOverlay* overlay) {
  window_ = window;
  overlay_ = overlay;
  for (const auto& [text, seconds] : waiting_) toast(text, seconds);
  waiting_.clear();
}

void GtkNotices::statusBar(const std::string& text, double seconds) { toast(text, seconds); }

void GtkNotices::toast(const std::string& text, double seconds) {
  logLine("notice: " + text);
  if (!overlay_) {
    waiting_.emplace_back(text, seconds);
    return;
  }
  AdwToast* toast = adw_toast_new(text.c_str());
  adw_toast_set_timeout(toast, static_cast<guint>(std::max(1.0, std::ceil(seconds))));
  adw_toast_overlay_add_toast(overlay_, toast);
}

void GtkNotices::alert(Alert alert) {
  logLine("alert: " + alert.message);
  GtkWidget* dialog = adw_message_dialog_new(window_, alert.title.c_str(), alert.message.c_str());
  auto* dialogView = ADW_MESSAGE_DIALOG(dialog);
  adw_message_dialog_add_response(dialogView, "left", alert.leftTitle.c_str());
  if (!alert.rightTitle.empty())
    adw_message_dialog_add_response(dialogView, "right", alert.rightTitle.c_str());
  adw_message_dialog_set_close_response(dialogView, alert.rightTitle.empty() ? "left" : "right");
  g_signal_connect(dialog, "response", G_CALLBACK(answered), new Alert(std::move(alert)));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace qx::gtk_host
