/*
 * Writes config.js into the local page directory, replacing any earlier file, with the configured
 * portal base as a script literal. A failed write comes back as an error Status.
 */
#include "hosts/gtk/local_pages.h"

#include <filesystem>
#include <fstream>

#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "web/script_value.h"

namespace fs = std::filesystem;

namespace qx::gtk_host {

Status pointLocalPagesAtPortal() {
  fs::path pages = QXZanboUtil::getLocalPageDir();
  std::error_code ec;
  fs::create_directories(pages, ec);
  std::ofstream out(pages / "config.js", std::ios::binary | std::ios::trunc);
  out << "var KESTRIX_PORTAL = " << scriptLiteral(platform().portal.base) << ";\n";
  if (!out) return Status::error("cannot write " + (pages / "config.js").string());
  return Status::ok();
}

}  // namespace qx::gtk_host
