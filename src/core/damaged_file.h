#pragma once
// Stored files that cannot be read are never destroyed silently: each is moved aside, next to
// where it was, as "<name>.damaged-<UTC time>", so it can be examined or restored, and the user
// is told once, on standard error, what happened and what the client does instead.

#include <filesystem>
#include <optional>
#include <string_view>

namespace qx {

// Renames the file aside and tells the user "<file> cannot be read (<reason>); set aside as
// <new name>; <consequence>". Returns the new path; nullopt when the file could not be moved
// (the user is told that instead, and the caller must not overwrite the file).
std::optional<std::filesystem::path> setAsideDamagedFile(const std::filesystem::path& file,
                                                         std::string_view reason,
                                                         std::string_view consequence);

}  // namespace qx
