#pragma once
// Reads every entry of a zip archive into memory (minizip), for checking generated archives.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qx::test {

// Entry name -> contents; absent when the archive cannot be read completely.
std::optional<std::map<std::string, std::string>> readArchive(const std::filesystem::path& path);

}  // namespace qx::test
