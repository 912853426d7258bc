#pragma once
// The temporary file of a file download, written through a buffer on the request thread.
// Every failure message names the file and the system's reason. Internal to the facility.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/status.h"
#include "platform/os_file.h"

namespace qx {

class DownloadFile {
 public:
  DownloadFile() = default;
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // Size of the file, or 0 when it does not exist.
  static std::int64_t sizeOf(const std::filesystem::path& path);

  // Opens (creating the parent directory) for appending, or empties it first.
  Status open(const std::filesystem::path& path, bool append);
  Status write(const char* data, std::size_t size);
  // Writes what is buffered and closes; the file keeps everything written so far.
  Status close();
  bool isOpen() const { return file_.isOpen(); }

 private:
  Status flush();
  Status writeAll(const char* data, std::size_t size);
  Status failure(const char* what, const std::error_code& error) const;

  std::filesystem::path path_;
  os::File file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace qx
