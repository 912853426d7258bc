#pragma once
// A check of a property list's nesting before libplist sees it: libplist's parsers and its tree
// release recurse once per level, so a file nested a few hundred thousand deep would exhaust the
// stack. The check itself keeps its own stack, and follows each binary object once.

#include <cstddef>
#include <string_view>

#include "base/status.h"

namespace qx {

// Fails when arrays and dictionaries nest deeper than the limit, or when a binary list's objects
// contain themselves. Other faults are left to the parser.
Status checkPlistNesting(std::string_view bytes, std::size_t limit);

}  // namespace qx
