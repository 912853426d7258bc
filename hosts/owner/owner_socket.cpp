/*
 * Both sides build the same sockaddr_un from the socket path in the owner directory. The owner
 * unlinks any old file, binds, restricts the new file to 0600 and listens, while a face connects,
 * retrying on EINTR. close unlinks the path and shuts the listening socket down.
 */
#include "hosts/owner/owner_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "hosts/owner/owner_directory.h"

namespace qx::owner {
namespace {

using linux_host::UniqueFd;

Result<sockaddr_un> addressOf(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, hence the >=: with Linux's 108-byte sun_path, a
  // 107-byte path fits and a 108-byte one is refused.
  if (path.native().size() >= sizeof address.sun_path)
    return Status::error("the path of the owner's socket is too long: " + path.string());
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  return address;
}

UniqueFd streamSocket() { return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

std::string lastError() { return std::strerror(errno); }

}  // namespace

Result<OwnerSocket> OwnerSocket::listen(const std::filesystem::path& ownerDir) {
  const auto path = socketPath(ownerDir);
  auto address = addressOf(path);
  if (!address) return address.status();
  UniqueFd fd = streamSocket();
  if (!fd.valid()) return Status::error("cannot create a socket: " + lastError());
  ::unlink(path.c_str());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return Status::error("cannot bind " + path.string() + ": " + lastError());
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd.get(), SOMAXCONN) != 0)
    return Status::error("cannot listen on " + path.string() + ": " + lastError());
  return OwnerSocket(std::move(fd), path);
}

OwnerSocket::~OwnerSocket() {
  if (fd_.valid()) close();
}

UniqueFd OwnerSocket::accept() {
  for (;;) {
    UniqueFd face(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    // Only EINTR and an aborted pending connection are retried; every other failure is passed out
    // as the invalid descriptor.
    if (face.valid() || (errno != EINTR && errno != ECONNABORTED)) return face;
  }
}

void OwnerSocket::close() {
  // exchange makes close run once, so the destructor after an explicit close does nothing more.
  if (std::exchange(closed_, true)) return;
  ::unlink(path_.c_str());
  ::shutdown(fd_.get(), SHUT_RDWR);
}

Result<UniqueFd> connectToOwner(const std::filesystem::path& ownerDir) {
  const auto path = socketPath(ownerDir);
  auto address = addressOf(path);
  if (!address) return address.status();
  UniqueFd fd = streamSocket();
  if (!fd.valid()) return Status::error("cannot create a socket: " + lastError());
  int connected;
  do {
    connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) return Status::error("cannot reach " + path.string() + ": " + lastError());
  return fd;
}

}  // namespace qx::owner
