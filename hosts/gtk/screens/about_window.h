#pragma once
// The about box as libadwaita's about window, with the client's version line. Main thread.

#include <gtk/gtk.h>

namespace qx::gtk_host {

// Returns the window, presented over the parent (transient for it when there is one).
GtkWidget* showAboutWindow(GtkWindow* parent);

}  // namespace qx::gtk_host
