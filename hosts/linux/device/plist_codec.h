#pragma once
// Property lists (XML or binary) to and from qx::Value, in memory. Packages carry their
// Info.plist inside the archive, so it is read from bytes, not from a file.

#include <optional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace qx::linux_host {

enum class PlistFormat { Xml, Binary };

// Nullopt when the bytes are no property list. Keys and UIDs have no Value kind and read as null.
std::optional<Value> parsePlist(std::string_view bytes);
// Null values have no property-list kind and are left out of maps and arrays.
std::string serializePlist(const Value& value, PlistFormat format);

}  // namespace qx::linux_host
