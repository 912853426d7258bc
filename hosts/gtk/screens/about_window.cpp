#include "hosts/gtk/screens/about_window.h"

#include <adwaita.h>

#include "screens/settings_model.h"

namespace qx::gtk_host {

GtkWidget* showAboutWindow(GtkWindow* parent) {
  GtkWidget* about = adw_about_window_new();
  AdwAboutWindow* window = ADW_ABOUT_WINDOW(about);
  adw_about_window_set_application_name(window, "Kestrix");
  adw_about_window_set_application_icon(window, "org.kestrix.Client");
  adw_about_window_set_version(window, aboutVersionLine().c_str());
  adw_about_window_set_developer_name(window, "Kestrix");
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(about), parent);
  gtk_window_set_modal(GTK_WINDOW(about), parent != nullptr);
  gtk_window_present(GTK_WINDOW(about));
  return about;
}

}  // namespace qx::gtk_host
