#include "linux/device/durable_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace qx::linux_host {
namespace fs = std::filesystem;

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

int UniqueFd::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {
Status errnoStatus(const std::string& what, const fs::path& path) {
  return Status::error(what + " " + path.string() + ": " + std::strerror(errno));
}

Status writeAll(int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errnoStatus("cannot write", path);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Status::ok();
}
}  // namespace

Status syncDirectory(const fs::path& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errnoStatus("cannot open directory", dir);
  if (::fsync(fd.get()) != 0) return errnoStatus("cannot sync directory", dir);
  return Status::ok();
}

Status writeFileAtomically(const fs::path& path, std::string_view bytes) {
  const fs::path temp = path.parent_path() / ("." + path.filename().string() + "." + randomHex(6));
  {
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.valid()) return errnoStatus("cannot create", temp);
    Status written = writeAll(fd.get(), bytes, temp);
    if (written && ::fsync(fd.get()) != 0) written = errnoStatus("cannot sync", temp);
    if (!written) {
      ::unlink(temp.c_str());
      return written;
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    Status failed = errnoStatus("cannot rename over", path);
    ::unlink(temp.c_str());
    return failed;
  }
  return syncDirectory(path.parent_path());
}

std::optional<std::string> readFile(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string bytes;
  char buffer[16384];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

std::string randomHex(size_t bytes) {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes; ++i) {
    const auto byte = static_cast<unsigned>(engine() & 0xff);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xf];
  }
  return out;
}

FileLock::FileLock(const fs::path& lockFile)
    : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  while (fd_.valid() && ::flock(fd_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) fd_ = UniqueFd();
  }
}

}  // namespace qx::linux_host
