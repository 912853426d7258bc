/*
 * Unpacks a zip archive into a directory in two passes over its entries. The first pass,
 * listEntries, reads every entry's name and attributes. It refuses the whole archive when any name
 * is unsafe, any entry is a Unix symbolic link, or any path runs through an existing link, and
 * this happens before anything is written. The second pass walks the entries again in the same
 * order and pairs each one with its listed Entry by index. It creates directories and streams each
 * file through extractCurrent into a ".part" file, which is then renamed into place.
 */
#include "core/util_zip.h"

#include <minizip/unzip.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lets the unique_ptr close the minizip handle on every return path.
struct UnzCloser {
  void operator()(void* handle) const { unzClose(handle); }
};
using Archive = std::unique_ptr<void, UnzCloser>;

struct Entry {
  std::string name;
  bool isDirectory = false;
};

constexpr unsigned kUnixCreator = 3;  // "version made by" high byte of archives made on Unix
// The Unix file type bits that such archives keep in the top half of the external attributes.
constexpr unsigned long kUnixTypeMask = 0170000;
constexpr unsigned long kUnixSymlink = 0120000;

bool isSymlinkEntry(const unz_file_info64& info) {
  // Only archives whose creator byte says Unix keep mode bits in external_fa, so entries from
  // other creators are never taken for links.
  return (info.version >> 8) == kUnixCreator &&
         ((info.external_fa >> 16) & kUnixTypeMask) == kUnixSymlink;
}

bool isSafeName(const std::string& name) {
  // A backslash acts as a separator on some platforms and could hide a ".." component from the
  // check below.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  if (name.find(':') != std::string::npos) return false;  // drive letters
  // Iterating the path splits it into components, so "a/../b" yields a ".." part and is refused,
  // while "a..b" is kept.
  for (const auto& part : fs::path(name)) {
    if (part == "..") return false;
  }
  return true;
}

// True when some existing component of the entry's path inside the directory is a link, which
// could lead the write outside.
bool passesThroughLink(const fs::path& directory, const std::string& name) {
  fs::path at = directory;
  for (const auto& part : fs::path(name)) {
    at /= part;
    std::error_code error;
    // symlink_status does not follow links. A component that does not exist yet gives an error
    // status that is not a link, so paths still to be created pass.
    if (fs::is_symlink(fs::symlink_status(at, error))) return true;
  }
  return false;
}

qx::Result<std::vector<Entry>> listEntries(void* archive, const fs::path& directory) {
  std::vector<Entry> entries;
  for (int at = unzGoToFirstFile(archive); at == UNZ_OK; at = unzGoToNextFile(archive)) {
    unz_file_info64 info{};
    char name[1024];
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      return qx::Status::error("unreadable entry in the archive");
    }
    // A trailing slash marks a directory entry; the empty check keeps back() off an empty name.
    Entry entry{name, name[0] != '\0' && std::string_view(name).back() == '/'};
    if (!isSafeName(entry.name) || isSymlinkEntry(info) ||
        passesThroughLink(directory, entry.name)) {
      return qx::Status::error("archive entry \"" + entry.name + "\" would land outside " +
                               directory.string());
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

qx::Status extractCurrent(void* archive, const fs::path& target) {
  if (unzOpenCurrentFile(archive) != UNZ_OK)
    return qx::Status::error("cannot open entry " + target.string());
  fs::path part = target;
  // Writing beside the target first means a failed entry leaves any earlier file at the target
  // untouched.
  part += ".part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  char buffer[64 * 1024];
  int read = 0;
  while ((read = unzReadCurrentFile(archive, buffer, sizeof buffer)) > 0) out.write(buffer, read);
  // Complete only when the loop ended on 0 (end of data, not a negative error) and closing the
  // entry passed minizip's check.
  const bool complete = unzCloseCurrentFile(archive) == UNZ_OK && read == 0;
  out.close();
  std::error_code error;
  // !out catches write and close failures that set the stream's failbit.
  if (!complete || !out) {
    fs::remove(part, error);
    return qx::Status::error("cannot unpack " + target.string());
  }
  fs::rename(part, target, error);
  return error ? qx::Status::error("cannot place " + target.string() + ": " + error.message())
               : qx::Status::ok();
}

}  // namespace

qx::Status QXUtilZip::unzipFile(const fs::path& archivePath, const fs::path& directory) {
  Archive archive(unzOpen64(archivePath.c_str()));
  if (!archive) return qx::Status::error("cannot open archive " + archivePath.string());
  auto entries = listEntries(archive.get(), directory);
  if (!entries) return entries.status();
  std::error_code error;
  fs::create_directories(directory, error);
  size_t index = 0;
  // Walks the same order as listEntries, so index advances together with the archive position and
  // names the matching Entry.
  for (int at = unzGoToFirstFile(archive.get()); at == UNZ_OK;
       at = unzGoToNextFile(archive.get()), ++index) {
    const Entry& entry = (*entries)[index];
    const fs::path target = directory / entry.name;
    // A file's parent is created because the archive may list no directory entry for it. Errors
    // are ignored here; extractCurrent then fails to open the ".part" file.
    fs::create_directories(entry.isDirectory ? target : target.parent_path(), error);
    if (entry.isDirectory) continue;
    if (auto status = extractCurrent(archive.get(), target); !status) return status;
  }
  return qx::Status::ok();
}
