/*
 * Builds libadwaita's about window with the application name, an icon and the settings model's
 * version line, presents it, and returns it to the caller.
 */
#include "hosts/gtk/screens/about_window.h"

#include <adwaita.h>

#include "screens/settings_model.h"

namespace qx::gtk_host {
namespace {

constexpr const char* kIconName = "org.kestrix.Client";

}  // namespace

GtkWidget* showAboutWindow(GtkWindow* parent) {
  GtkWidget* about = adw_about_window_new();
  AdwAboutWindow* window = ADW_ABOUT_WINDOW(about);
  adw_about_window_set_application_name(window, "Kestrix");
  // Until installed, the theme lacks the client's own icon.
  const char* icon =
      gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(gdk_display_get_default()), kIconName)
          ? kIconName
          : "applications-games";
  adw_about_window_set_application_icon(window, icon);
  adw_about_window_set_version(window, aboutVersionLine().c_str());
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(about), parent);
  // Modal only over a parent; with no parent it stands free and is neither transient nor modal.
  gtk_window_set_modal(GTK_WINDOW(about), parent != nullptr);
  gtk_window_present(GTK_WINDOW(about));
  return about;
}

}  // namespace qx::gtk_host
