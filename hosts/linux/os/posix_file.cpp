/*
 * Wraps POSIX file descriptors in File. open and createUnique return a File that owns a
 * descriptor, and the destructor, move assignment or close() releases it once, because close()
 * sets the handle to -1 first. Reads and writes retry on EINTR, and write loops until every byte
 * is written. Errors come back as std::error_code built from errno. syncDirectory fsyncs a
 * directory so that entries created or renamed in it reach the disk.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/os_file.h"

namespace qx::os {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

int openFlags(File::Mode mode) {
  switch (mode) {
    case File::Mode::Read:
      return O_RDONLY;
    case File::Mode::Append:
      return O_WRONLY | O_CREAT | O_APPEND;
    case File::Mode::Truncate:
      return O_WRONLY | O_CREAT | O_TRUNC;
  }
  // Reached only for a Mode value outside the three named ones; that file is opened read-only.
  return O_RDONLY;
}

}  // namespace

File File::open(const std::filesystem::path& path, Mode mode, std::error_code& error) {
  // O_CLOEXEC keeps the descriptor out of spawned programs; the 0644 mode applies only when Append
  // or Truncate creates the file.
  File file(::open(path.c_str(), openFlags(mode) | O_CLOEXEC, 0644));
  if (!file.isOpen()) {
    error = lastError();
    return file;
  }
  struct stat info {};
  if (::fstat(file.handle_, &info) != 0) {
    error = lastError();
    return File();
  }
  // open() succeeds on a directory in read mode, so a directory is refused here, and the File that
  // goes out of scope closes it.
  if (S_ISDIR(info.st_mode)) {
    error = std::make_error_code(std::errc::is_a_directory);
    return File();
  }
  // st_size is signed; a zero or negative size becomes a hint of 0.
  file.sizeHint_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  error.clear();
  return file;
}

File File::createUnique(const std::filesystem::path& prefix, std::filesystem::path& created,
                        std::error_code& error) {
  std::string name = prefix.string() + "XXXXXX";
  File file(::mkostemp(name.data(), O_CLOEXEC));
  if (!file.isOpen()) {
    error = lastError();
    return file;
  }
  created = name;
  error.clear();
  return file;
}

File::~File() { (void)close(); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), sizeHint_(other.sizeHint_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)close();
    handle_ = std::exchange(other.handle_, -1);
    sizeHint_ = other.sizeHint_;
  }
  return *this;
}

std::size_t File::read(char* data, std::size_t size, std::error_code& error) {
  for (;;) {
    const ssize_t n = ::read(handle_, data, size);
    // A signal before any byte arrives makes the read retry; a result of 0 means end of file, or
    // that size was 0.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = lastError();
      return 0;
    }
    error.clear();
    return static_cast<std::size_t>(n);
  }
}

std::error_code File::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(handle_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lastError();
    // A write of zero bytes with bytes still left would loop forever, so it is reported as an I/O
    // error.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code File::sync() { return ::fsync(handle_) == 0 ? std::error_code() : lastError(); }

std::error_code File::close() {
  if (handle_ < 0) return {};
  // The handle is cleared before ::close, so a failing close is never repeated by the destructor
  // on a descriptor number that may since have been reused.
  const int handle = std::exchange(handle_, -1);
  return ::close(handle) == 0 ? std::error_code() : lastError();
}

std::error_code syncDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  const int handle = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return lastError();
  // The descriptor is closed even when fsync fails; only the fsync error is reported.
  if (::fsync(handle) != 0) error = lastError();
  ::close(handle);
  return error;
}

}  // namespace qx::os
