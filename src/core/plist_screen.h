#pragma once
// A check of a property list before libplist sees it: libplist's parsers and its tree release
// recurse once per level, so a file nested a few hundred thousand deep would exhaust the stack,
// and its string getters abort the process on a NUL inside a string. The check keeps its own
// stack, and follows each binary object once.

#include <cstddef>
#include <string_view>

#include "base/status.h"

namespace qx {

// Fails when arrays and dictionaries nest deeper than the limit, when a binary list's objects
// contain themselves, or when a string holds a NUL (libplist aborts on those). Other faults are
// left to the parser.
Status screenPropertyList(std::string_view bytes, std::size_t limit);

}  // namespace qx
