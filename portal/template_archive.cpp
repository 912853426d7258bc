/*
 * Builds the template zip from every regular file under the source directory in sorted path order,
 * then the optional guide pictures, then generated version and config.js entries carrying the
 * portal base URL. It is written to a ".part" file beside the target and renamed into place only
 * when every entry and the close succeed; on any failure the partial file is removed.
 */
#include "template_archive.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "guide_artwork.h"
#include "zip_writer.h"

#ifndef KESTRIX_PORTAL_DATA_DIR
// Without a build-time data directory, the default is relative to the working directory.
#define KESTRIX_PORTAL_DATA_DIR "portal/data"
#endif

namespace qx::portal {
namespace {

Result<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sorted, so that the archive does not depend on the directory's order.
std::vector<std::filesystem::path> sourceFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  // A directory error ends the walk with the files found so far; a missing source directory gives
  // an archive holding only the generated entries.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

Status writeEntries(ZipWriter& zip, const std::filesystem::path& sourceDir,
                    const std::string& version, const std::string& portalBaseUrl,
                    GuidePictures guide) {
  for (const auto& file : sourceFiles(sourceDir)) {
    auto bytes = readFile(file);
    if (!bytes) return bytes.status();
    // Entry names are relative to the source directory with '/' separators, e.g.
    // sourceDir/css/a.css becomes css/a.css.
    if (auto s = zip.add(file.lexically_relative(sourceDir).generic_string(), *bytes); !s) return s;
  }
  if (guide == GuidePictures::Included) {
    for (const auto& [name, png] : guideArchiveEntries())
      if (auto s = zip.add(name, png, false); !s) return s;
  }
  if (auto s = zip.add("version", version + "\n"); !s) return s;
  return zip.add("config.js", "var KESTRIX_PORTAL = \"" + portalBaseUrl + "\";\n");
}

}  // namespace

std::filesystem::path defaultTemplateDir() {
  return std::filesystem::path(KESTRIX_PORTAL_DATA_DIR) / "templates";
}

Status writeTemplateArchive(const std::filesystem::path& sourceDir,
                            const std::filesystem::path& archive, const std::string& version,
                            const std::string& portalBaseUrl, GuidePictures guide) {
  std::error_code ec;
  // A failure here is not returned directly; the directory is needed for the .part file created
  // next.
  std::filesystem::create_directories(archive.parent_path(), ec);
  auto temp = archive;
  temp += ".part";
  auto zip = ZipWriter::create(temp);
  if (!zip) return zip.status();
  Status s = writeEntries(**zip, sourceDir, version, portalBaseUrl, guide);
  if (s) s = (*zip)->close();
  if (s) {
    // Renaming replaces an existing archive of the same version only after the new one is
    // complete.
    std::filesystem::rename(temp, archive, ec);
    if (ec) s = Status::error("cannot move the template archive into " + archive.string());
  }
  // Also reached after a failed close or rename.
  if (!s) std::filesystem::remove(temp, ec);
  return s;
}

}  // namespace qx::portal
