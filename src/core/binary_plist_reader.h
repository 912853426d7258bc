#pragma once
// Reads a binary property list ("bplist00") straight into a value, without building libplist's
// tree first: reading the download queue through that tree and converting it was half of what
// a command spent per record. Gives the values libplist's reader gives (dates to the
// microsecond, UIDs as integers, the last of repeated dictionary keys). Anything it does not
// take whole (another form, a damaged or cyclic list, an object kind it does not know, text that
// is not UTF-8 or holds a NUL, nesting deeper than kMaxValueNesting) gives nothing, and the
// caller falls back to libplist behind its screen.

#include <optional>
#include <string_view>

#include "base/value.h"

namespace qx {

std::optional<Value> readBinaryPropertyList(std::string_view bytes);

}  // namespace qx
