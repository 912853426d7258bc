#pragma once
// Serialises a value as an XML or binary property list in memory (libplist), for the
// Info.plist files of generated packages.

#include <string>

#include "base/value.h"

namespace qx::portal {

enum class PlistFormat { Xml, Binary };

// Maps, arrays, strings, booleans, integers, reals, data and dates; null becomes an empty string.
std::string toPlist(const Value& value, PlistFormat format);

}  // namespace qx::portal
