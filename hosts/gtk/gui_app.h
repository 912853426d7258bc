#pragma once
// The desktop client's run: the platform on the GLib main context, the client's launch and
// activation, the window with the home page (or the --open page), and at the end the
// resignation. Ownership of the home (one instance per home) is not taken yet: see docs/web.md.

#include "hosts/gtk/gui_options.h"

namespace qx::gtk_host {

// Runs until the window closes (or the screenshot is written); the process's exit code.
int runGui(const GuiOptions& options);

}  // namespace qx::gtk_host
