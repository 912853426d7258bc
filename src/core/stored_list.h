#pragma once
// The ".cfg" container: a property list file rewritten whole after each change. A list of
// records is an array of maps, each carrying its 32-bit "CUR_VERSION"; a record of another
// version loads as nothing and is skipped. Writes are atomic: a crash leaves the old file or the
// new one; a write of what the file already holds leaves it untouched. Thread-safe for distinct
// paths; callers serialise writes to one file.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/status.h"
#include "base/value.h"

namespace qx {

inline constexpr const char* kCurVersionKey = "CUR_VERSION";

// Empty when the file is missing; an error when it exists but is no list of records.
Result<std::vector<Map>> readStoredRecords(const std::filesystem::path& path, std::int64_t version);
Status writeStoredRecords(const std::filesystem::path& path, const std::vector<Map>& records);

// A file holding one value (map or list): null when the file is missing, an error when it exists
// but cannot be read.
Result<Value> readStoredValue(const std::filesystem::path& path);
Status writeStoredValue(const std::filesystem::path& path, const Value& value);

}  // namespace qx
