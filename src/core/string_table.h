#pragma once
// Localised texts from a string table of the bundle ("<table>.strings", lines of
// "key" = "value"; with \" \\ \n escapes and // or /* */ comments). Each table is read once per
// process. Thread-safe.

#include <string>
#include <string_view>

#include "base/value.h"

namespace qx {

// The text of the key in the table, or the fallback when either is missing.
std::string localizedString(std::string_view key, std::string_view table = "InfoPlist",
                            std::string_view fallback = "");

// The entries of a table's text, in order; malformed lines are skipped.
Map parseStringTable(std::string_view text);

}  // namespace qx
