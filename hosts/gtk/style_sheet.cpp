/*
 * Adds a CSS sheet to the default display at application priority, at most once for each distinct
 * sheet pointer.
 */
#include "hosts/gtk/style_sheet.h"

#include <gtk/gtk.h>

#include <set>

namespace qx::gtk_host {

void addStyleSheet(const char* sheet) {
  // Sheets are recorded by address, not by text. When there is no display the function returns
  // before recording, so a later call can still add the sheet.
  static std::set<const char*> added;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !added.insert(sheet).second) return;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, sheet, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(css),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The display holds its own reference to the provider once it is added, so this one is released.
  g_object_unref(css);
}

}  // namespace qx::gtk_host
