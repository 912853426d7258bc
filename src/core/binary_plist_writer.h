#pragma once
// Writes a value as a binary property list ("bplist00"), in time linear in its size. libplist
// 2.2's own binary writer grows faster than linearly with the number of objects (a 10,000-record
// list took ten times what 5,000 did), and every stored list is rewritten whole after each
// change. Strings are written once however often they occur (the keys of a list of records);
// nulls inside maps are left out; a null anywhere else, or nesting deeper than kMaxValueNesting,
// is an error.

#include <string>

#include "base/status.h"
#include "base/value.h"

namespace qx {

Result<std::string> writeBinaryPropertyList(const Value& value);

}  // namespace qx
