#pragma once
// Inflating answers for the transfer facility, in memory or from file to file in bounded memory.
// Internal to the facility.

#include <cstdint>
#include <filesystem>

#include "base/status.h"
#include "base/value.h"

namespace qx {

// Inflates gzip or zlib data; fails when the result would exceed maxBytes.
Result<Bytes> gzipInflate(const Bytes& data, std::int64_t maxBytes);
// Inflates the file `from` into `to`, which is written whole or not at all (a temporary file
// beside it is renamed over it); fails when `to` would exceed maxBytes.
Status gzipInflateFile(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::int64_t maxBytes);

}  // namespace qx
