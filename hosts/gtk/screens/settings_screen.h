#pragma once
// Settings: the reminder before downloading outside Wi-Fi, the no-image mode (which reaches the
// main window through its hook), clearing the cache and checking for a new client. The model
// stores, records and tells; the switches show the stored settings.
//
// Main thread.

#include <functional>

#include "hosts/gtk/screens/screen_base.h"
#include "screens/settings_model.h"

namespace qx::gtk_host {

class SettingsScreen final : public ScreenBase {
 public:
  explicit SettingsScreen(std::function<void(bool noImage)> noImageChanged);
  void reload() override;

 private:
  GtkWidget* switchRow(const char* title, GtkWidget** toggle);
  GtkWidget* actionRow(const char* title, std::function<void()> action);

  SettingsModel model_;
  GtkWidget* wifiRemind_ = nullptr;
  GtkWidget* noImage_ = nullptr;
};

}  // namespace qx::gtk_host
