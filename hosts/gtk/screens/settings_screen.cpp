/*
 * Builds the settings page: two switches, a clear-cache row with its footer, and a
 * check-for-upgrade row. The switches are filled from SettingsModel's stored values, and a flip of
 * either switch goes to the matching model setter. The no-image callback comes from the caller,
 * and cache clearing is routed through the model's clearImageCache hook.
 */
#include "hosts/gtk/screens/settings_screen.h"

#include "data/image_cache.h"
#include "hosts/gtk/screens/widgets.h"
#include "platform/platform.h"

namespace qx::gtk_host {

SettingsScreen::SettingsScreen(std::function<void(bool)> noImageChanged) {
  model_.noImageChanged = std::move(noImageChanged);
  // The image cache belongs to the main queue; the model clears from a background queue.
  model_.clearImageCache = [] {
    platform().mainQueue->post([] { QXImageCache::sharedInstance().deleteCachePool(); });
  };

  GtkWidget* switches = adw_preferences_group_new();
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(switches),
                            switchRow("非WIFI环境下下载提醒", &wifiRemind_));
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(switches),
                            switchRow("无图省流量模式", &noImage_));
  GtkWidget* cache = adw_preferences_group_new();
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(cache),
                            actionRow("清除缓存", [this] { model_.clearCache(); }));
  GtkWidget* footer = plainLabel("保留缓存可以节省流量，加快加载速度", "dim-label");
  gtk_label_set_wrap(GTK_LABEL(footer), TRUE);
  gtk_widget_set_margin_top(footer, 6);
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(cache), footer);
  GtkWidget* check = adw_preferences_group_new();
  adw_preferences_group_add(ADW_PREFERENCES_GROUP(check),
                            actionRow("检查升级", [this] { model_.checkForNewClient(); }));

  GtkWidget* page = adw_preferences_page_new();
  // The groups are added in this order, so they appear top to bottom as built.
  for (GtkWidget* group : {switches, cache, check})
    adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(group));
  setRoot(page);
  // This reload runs before the notify handlers exist, so the stored values set here are not sent
  // back to the model.
  reload();
  on(wifiRemind_, "notify::active",
     [this] { model_.setWifiRemind(gtk_switch_get_active(GTK_SWITCH(wifiRemind_))); });
  on(noImage_, "notify::active",
     [this] { model_.setNoImage(gtk_switch_get_active(GTK_SWITCH(noImage_))); });
}

// Connected after the first reload, so showing the stored settings is not taken for a tap.
void SettingsScreen::reload() {
  gtk_switch_set_active(GTK_SWITCH(wifiRemind_), SettingsModel::wifiRemind());
  gtk_switch_set_active(GTK_SWITCH(noImage_), SettingsModel::noImage());
}

GtkWidget* SettingsScreen::switchRow(const char* title, GtkWidget** toggle) {
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  *toggle = gtk_switch_new();
  gtk_widget_set_valign(*toggle, GTK_ALIGN_CENTER);
  gtk_accessible_update_property(GTK_ACCESSIBLE(*toggle), GTK_ACCESSIBLE_PROPERTY_LABEL, title, -1);
  adw_action_row_add_suffix(ADW_ACTION_ROW(row), *toggle);
  // Activating anywhere on the row flips the switch.
  adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), *toggle);
  return row;
}

GtkWidget* SettingsScreen::actionRow(const char* title, std::function<void()> action) {
  GtkWidget* row = adw_action_row_new();
  adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
  // The row must be activatable for its activated signal to fire.
  gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), TRUE);
  on(row, "activated", std::move(action));
  return row;
}

}  // namespace qx::gtk_host
