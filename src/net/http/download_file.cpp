/*
 * Collects body bytes in a 256 KiB buffer and writes them to an os::File, so many small writes
 * become few system writes while the file keeps the bytes in the order they arrived. open() keeps
 * the buffer across downloads, write() flushes when a chunk is large or would not fit, and close()
 * flushes then closes; the destructor closes too and discards any error.
 */
#include "net/http/download_file.h"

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
  // Any error, including a missing file, reads as 0.
  return ec ? 0 : static_cast<std::int64_t>(size);
}

Status DownloadFile::failure(const char* what, const std::error_code& error) const {
  return Status::error(std::string(what) + " '" + path_.string() + "': " + error.message());
}

Status DownloadFile::open(const std::filesystem::path& path, bool append) {
  (void)close();
  path_ = path;
  std::error_code ec;
  // A failure here is not reported on its own; the open below then fails with a message naming the
  // file.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  file_ = os::File::open(path, append ? os::File::Mode::Append : os::File::Mode::Truncate, ec);
  if (ec) return failure("Failed to open the download file", ec);
  // Allocated on the first open only and reused by later opens.
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  used_ = 0;
  return Status::ok();
}

Status DownloadFile::writeAll(const char* data, std::size_t size) {
  if (auto error = file_.write({data, size}))
    return failure("Failed to write to the download file", error);
  return Status::ok();
}

Status DownloadFile::flush() {
  // On failure the unwritten rest is dropped: what the file holds is a clean prefix of the body.
  std::size_t used = std::exchange(used_, 0);
  return writeAll(buffer_.get(), used);
}

Status DownloadFile::write(const char* data, std::size_t size) {
  if (!file_.isOpen()) return Status::error("the download file is not open");
  // A chunk of 64 KiB or more counts as large: the buffered bytes are written first and then the
  // chunk directly, which keeps the order.
  bool large = size >= kBufferSize / 4;  // large reads go straight to the file, in order
  // Example: with 200 KiB buffered, a 60 KiB chunk does not fit in 256 KiB, so the buffer is
  // flushed and the chunk starts a fresh one.
  if (large || used_ + size > kBufferSize) {
    if (Status s = flush(); !s) return s;
  }
  if (large) return writeAll(data, size);
  std::memcpy(buffer_.get() + used_, data, size);
  used_ += size;
  return Status::ok();
}

Status DownloadFile::close() {
  if (!file_.isOpen()) return Status::ok();
  Status s = flush();
  // The file is closed even after a failed flush; an error from the flush is the one returned.
  if (auto error = file_.close(); error && s)
    s = failure("Failed to close the download file", error);
  return s;
}

}  // namespace qx
