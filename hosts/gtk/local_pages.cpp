#include "hosts/gtk/local_pages.h"

#include <filesystem>
#include <fstream>

#include "core/util_zip.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "web/script_value.h"

namespace fs = std::filesystem;

namespace qx::gtk_host {

Status prepareLocalPages() {
  fs::path pages = QXZanboUtil::getLocalPageDir();
  std::error_code ec;
  if (!fs::exists(pages / "index.html", ec)) {
    fs::path archive = platform().bundleDir / "html.zip";
    if (auto unpacked = QXUtilZip::unzipFile(archive, pages); !unpacked) return unpacked;
  }
  std::string config = "var KESTRIX_PORTAL = " + scriptLiteral(platform().portal.base) + ";\n";
  std::ofstream out(pages / "config.js", std::ios::binary | std::ios::trunc);
  out << config;
  if (!out) return Status::error("cannot write " + (pages / "config.js").string());
  return Status::ok();
}

}  // namespace qx::gtk_host
