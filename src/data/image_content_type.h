#pragma once
// The media type of an image file, read from its first bytes rather than from its name or the
// server's word, so a picture is answered with the type its bytes really have. Thread-safe.

#include <filesystem>
#include <string>
#include <string_view>

namespace qx {

// "image/png", "image/gif", "image/jpeg", "image/webp", "image/bmp", or
// "application/octet-stream" for anything else.
std::string imageContentType(std::string_view leadingBytes);
std::string imageFileContentType(const std::filesystem::path& path);

}  // namespace qx
