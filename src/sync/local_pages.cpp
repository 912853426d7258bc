/*
 * Unpacks the bundled template archive over the local page directory, and re-reads the local page
 * version only when the unpack succeeds.
 */
#include "sync/local_pages.h"

#include "base/log.h"
#include "core/util_zip.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"

namespace qx {

void unZipLocalHtml() {
  const auto archive = platform().bundleDir / "html.zip";
  if (auto status = QXUtilZip::unzipFile(archive, QXZanboUtil::getLocalPageDir()); !status) {
    logLine("Cannot unpack the bundled templates " + archive.string() + ": " + status.message());
    return;
  }
  QXZanboUtil::reloadLocalPageVersion();
}

}  // namespace qx
