#pragma once
// Writes small zip archives for the tests, including entries that a careless unpacker would
// place outside its directory.

#include <minizip/zip.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qx::test {

struct ZipEntry {
  std::string name;
  std::string content;
  bool symlink = false;  // stored with a Unix link type; the content is the link target
};

inline bool writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  bool ok = true;
  for (const auto& entry : entries) {
    zip_fileinfo info{};
    const mode_t mode = entry.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
    info.external_fa = static_cast<uLong>(mode) << 16;
    ok = ok &&
         zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                 Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, entry.content.data(),
                                   static_cast<unsigned>(entry.content.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace qx::test
