#pragma once
// A copy of this build's bundle whose information dictionary a test changes.

#include <filesystem>

#include "base/value.h"

namespace qx::test {

// Copies the built bundle to dir and sets the given entries of its Info.plist (a null value
// removes the entry). Returns dir.
std::filesystem::path copyBundle(const std::filesystem::path& dir, const Map& infoChanges);

}  // namespace qx::test
