#pragma once
// The Unix-domain stream socket in the owner directory: the owner listens on it, its faces
// connect to it. The directory (0700) and the socket file (0600) keep other users out.

#include <filesystem>

#include "base/status.h"
#include "hosts/linux/device/durable_file.h"

namespace qx::owner {

// The owner's side. Thread-safe: accept() on one thread, close() on any other.
class OwnerSocket {
 public:
  // Replaces a socket file left by a previous owner (the caller holds the home lock, so none of
  // its faces can still be served there) and listens.
  static Result<OwnerSocket> listen(const std::filesystem::path& ownerDir);
  OwnerSocket(OwnerSocket&&) = default;
  ~OwnerSocket();

  // Waits for the next face; an invalid descriptor once the socket was closed.
  linux_host::UniqueFd accept();
  // Stops listening: accept() returns, the file goes, and faces still waiting in the backlog are
  // refused before they were served, so they try again with the next owner.
  void close();

 private:
  OwnerSocket(linux_host::UniqueFd fd, std::filesystem::path path)
      : fd_(std::move(fd)), path_(std::move(path)) {}
  linux_host::UniqueFd fd_;
  std::filesystem::path path_;
  bool closed_ = false;
};

// The face's side: a connection to the owner, or why there is none (no owner listening yet).
Result<linux_host::UniqueFd> connectToOwner(const std::filesystem::path& ownerDir);

}  // namespace qx::owner
