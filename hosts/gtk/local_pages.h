#pragma once
// The local page templates under Documents/html read the portal named in their config.js. The
// bundled archive names the default portal; this points them at the configured one, so that the
// pages read the portal this client talks to. Called after the launch has unpacked the bundled
// templates, before the pages load. Any thread.

#include "base/status.h"

namespace qx::gtk_host {

Status pointLocalPagesAtPortal();

}  // namespace qx::gtk_host
