/*
 * Claims a home in a loop: take the lock and listen, which makes this process the owner, or else
 * connect to the running owner as a face. When neither works it sleeps 20 ms and tries again until
 * the deadline passes. If the lock is taken but the socket cannot listen, the claim ends at once
 * with that socket's error.
 */
#include "hosts/cli/home_claim.h"

#include <thread>

namespace qx::cli {

namespace {

// How long to let an ending owner finish before trying again.
constexpr std::chrono::milliseconds kRetryInterval{20};

}  // namespace

Result<HomeClaim> claimHome(const std::filesystem::path& ownerDir,
                            std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  Status lastError = Status::error("no attempt");
  for (;;) {
    if (auto lock = owner::HomeLock::tryTake(ownerDir)) {
      auto socket = owner::OwnerSocket::listen(ownerDir);
      if (!socket) return socket.status();
      HomeClaim claim;
      claim.lock = std::move(lock);
      claim.socket.emplace(std::move(*socket));
      return claim;
    }
    auto connected = owner::connectToOwner(ownerDir);
    if (connected) {
      HomeClaim claim;
      claim.face = std::make_unique<owner::LineChannel>(std::move(*connected));
      return claim;
    }
    // Kept so that the time-out message names the last connection failure.
    lastError = connected.status();
    if (std::chrono::steady_clock::now() >= deadline)
      return Status::error("the client owning this home does not answer (" + lastError.message() +
                           ")");
    std::this_thread::sleep_for(kRetryInterval);
  }
}

}  // namespace qx::cli
