#pragma once
// The local page templates under Documents/html: unpacked from the bundle's html.zip when there
// are none yet, and pointed at the configured portal (config.js), so that the pages read the
// portal this client talks to. Thread: any, before the pages load.

#include "base/status.h"

namespace qx::gtk_host {

Status prepareLocalPages();

}  // namespace qx::gtk_host
