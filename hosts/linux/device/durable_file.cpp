/*
 * Implements the owned descriptor, the directory sync, random names and the blocking lock over raw
 * POSIX calls. UniqueFd closes its descriptor on destruction and on move assignment. FileLock
 * keeps one such descriptor open while it holds the flock, so destroying the FileLock closes the
 * descriptor and drops the lock.
 */
#include "hosts/linux/device/durable_file.h"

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
  // The self-check stops a self-move from closing the descriptor it would then keep.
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
}  // namespace

Status syncDirectory(const fs::path& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errnoStatus("cannot open directory", dir);
  if (::fsync(fd.get()) != 0) return errnoStatus("cannot sync directory", dir);
  return Status::ok();
}

std::string randomHex(size_t bytes) {
  // Each thread gets its own engine, seeded once from random_device, so threads share no state.
  // Each byte becomes two digits: 0x3f gives "3f".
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
  // flock is retried when a signal interrupts it. Any other error closes the descriptor, which
  // ends the loop and leaves held() false.
  while (fd_.valid() && ::flock(fd_.get(), LOCK_EX) != 0) {
    if (errno != EINTR) fd_ = UniqueFd();
  }
}

}  // namespace qx::linux_host
