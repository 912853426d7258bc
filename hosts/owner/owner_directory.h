#pragma once
// Where the owner of an application root keeps its lock and its socket: <root>/Library/Owner,
// readable by the user alone, so no other user can reach the owner or take the root over.

#include <filesystem>

#include "base/status.h"

namespace qx::owner {

// Creates the directory (mode 0700) when missing and tightens it when it is wider.
Result<std::filesystem::path> ownerDirectory(const std::filesystem::path& home);
std::filesystem::path lockPath(const std::filesystem::path& ownerDir);
std::filesystem::path socketPath(const std::filesystem::path& ownerDir);

}  // namespace qx::owner
