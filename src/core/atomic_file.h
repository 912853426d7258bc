#pragma once
// Whole-file reads and crash-safe rewrites. A rewrite goes to a temporary file in the same
// directory, is flushed to disk and renamed over the old file, so a killed process or a full disk
// leaves either the old content or the new one, never a mixture.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace qx {

// The file's bytes; nullopt when it is missing or cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);
// Creates the parent directory when needed. Thread-safe for distinct paths.
Status writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qx
