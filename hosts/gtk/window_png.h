#pragma once
// A PNG of what a window shows, for --screenshot and the tests. Main thread.

#include <gtk/gtk.h>

#include <string>

namespace qx::gtk_host {

// Writes a PNG of what the window shows; false (with a message) when it could not.
bool writeWindowPng(GtkWidget* window, const std::string& path, std::string& error);

}  // namespace qx::gtk_host
