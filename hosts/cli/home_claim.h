#pragma once
// Every kestrix process on a home either owns it or is a face of its owner. The first to take
// the home's lock owns it and listens on the home's socket; any other connects to that socket.
// Between an owner's end and the next owner's start there is a moment with no socket: the
// claim tries both again until one works, within a bound.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/status.h"
#include "hosts/owner/home_lock.h"
#include "hosts/owner/line_channel.h"
#include "hosts/owner/owner_socket.h"

namespace qx::cli {

inline constexpr std::chrono::seconds kClaimBound{60};

struct HomeClaim {
  // This process owns the home: the lock and the socket it listens on.
  std::optional<owner::HomeLock> lock;
  std::optional<owner::OwnerSocket> socket;
  // Else this process is a face, connected to the owner.
  std::unique_ptr<owner::LineChannel> face;
};

// An error when the home's owner could not be reached nor replaced within the bound.
Result<HomeClaim> claimHome(const std::filesystem::path& ownerDir,
                            std::chrono::milliseconds bound = kClaimBound);

}  // namespace qx::cli
