#pragma once
// An icon-only control's name: shown as its tooltip and said by screen readers. Main thread.

#include <gtk/gtk.h>

namespace qx::gtk_host {

inline void nameControl(GtkWidget* control, const char* name) {
  gtk_widget_set_tooltip_text(control, name);
  gtk_accessible_update_property(GTK_ACCESSIBLE(control), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
}

}  // namespace qx::gtk_host
