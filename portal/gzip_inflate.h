#pragma once
// Inflates gzip (or zlib) compressed bytes, as clients send compressed request bodies.

#include <optional>
#include <string>
#include <string_view>

namespace qx::portal {

// Absent when the input is not a complete compressed stream.
std::optional<std::string> inflateGzip(std::string_view compressed);

// True when the bytes start with the gzip magic number.
bool looksGzipped(std::string_view bytes);

}  // namespace qx::portal
