#include "net/http/download_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace qx {
namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
}

DownloadFile::~DownloadFile() { (void)close(); }

std::int64_t DownloadFile::sizeOf(const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

Status DownloadFile::failure(const char* what, int err) const {
  return Status::error(std::string(what) + " '" + path_.string() + "': " + std::strerror(err));
}

Status DownloadFile::open(const std::filesystem::path& path, bool append) {
  (void)close();
  path_ = path;
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
  if (fd_ < 0) return failure("Failed to open the download file", errno);
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  used_ = 0;
  return Status::ok();
}

Status DownloadFile::writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure("Failed to write to the download file", errno);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return Status::ok();
}

Status DownloadFile::flush() {
  // On failure the unwritten rest is dropped: what the file holds is a clean prefix of the body.
  std::size_t used = std::exchange(used_, 0);
  return writeAll(buffer_.get(), used);
}

Status DownloadFile::write(const char* data, std::size_t size) {
  if (fd_ < 0) return Status::error("the download file is not open");
  bool large = size >= kBufferSize / 4;  // large reads go straight to the file, in order
  if (large || used_ + size > kBufferSize) {
    if (Status s = flush(); !s) return s;
  }
  if (large) return writeAll(data, size);
  std::memcpy(buffer_.get() + used_, data, size);
  used_ += size;
  return Status::ok();
}

Status DownloadFile::close() {
  if (fd_ < 0) return Status::ok();
  Status s = flush();
  if (::close(fd_) != 0 && s) s = failure("Failed to close the download file", errno);
  fd_ = -1;
  return s;
}

}  // namespace qx
