#pragma once
// gzip for the transfer facility: compressing request bodies, and inflating answers in memory
// or from file to file in bounded memory. Internal to the facility.

#include <filesystem>

#include "core/status.h"
#include "core/value.h"

namespace qx {

// gzip (deflate, window bits 31) of the data.
Result<Bytes> gzipCompress(const Bytes& data);
// Inflates gzip or zlib data.
Result<Bytes> gzipInflate(const Bytes& data);
// Inflates the file `from` into `to`, which is written whole or not at all (a temporary file
// beside it is renamed over it).
Status gzipInflateFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace qx
