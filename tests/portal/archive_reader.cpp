/*
 * Opens a zip with minizip and reads each entry whole into a map from name to contents, giving
 * nullopt if any step fails.
 */
#include "archive_reader.h"

#include <minizip/unzip.h>

#include <memory>

namespace qx::test {

std::optional<std::map<std::string, std::string>> readArchive(const std::filesystem::path& path) {
  // The unzClose deleter closes the archive on every return.
  std::unique_ptr<void, int (*)(unzFile)> zip(unzOpen64(path.c_str()), unzClose);
  if (!zip) return std::nullopt;
  std::map<std::string, std::string> entries;
  for (int rc = unzGoToFirstFile(zip.get()); rc == UNZ_OK; rc = unzGoToNextFile(zip.get())) {
    char name[512];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK ||
        unzOpenCurrentFile(zip.get()) != UNZ_OK) {
      return std::nullopt;
    }
    // Sized from the header's uncompressed size; empty entries skip the read.
    std::string data(info.uncompressed_size, '\0');
    int n = data.empty()
                ? 0
                : unzReadCurrentFile(zip.get(), data.data(), static_cast<unsigned>(data.size()));
    // Closing checks the entry's CRC.
    if (unzCloseCurrentFile(zip.get()) != UNZ_OK || n != static_cast<int>(data.size()))
      return std::nullopt;
    entries[name] = std::move(data);
  }
  return entries;
}

}  // namespace qx::test
