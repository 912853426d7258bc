#pragma once
// The byte form of a journal of changes to a stored array (core/journaled_array_file.h), and the
// changes themselves. Pure functions of their arguments.
//
// - The header is "KXJRNL01", then the length and the 64-bit FNV-1a hash of the bytes of the file
//   it applies to (little-endian, 8 bytes each).
// - Each entry is a 4-byte length, the 8-byte hash of the payload, and the payload: a binary
//   property list, an array of splices {"at", "removed", "inserted"} applied in order.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/value.h"

namespace qx::journal {

inline constexpr std::size_t kHeaderBytes = 8 + 8 + 8;

std::string header(std::string_view fileBytes);
// Fails only when the splices cannot be encoded (a null item).
Result<std::string> entry(Array splices);

// The splices that turn `before` into `after`. Same length: one per run of changed items, since
// progress touches a few items that may lie far apart. Otherwise one, over everything between the
// common head and the common tail. None when the two are equal.
Array splices(const Array& before, const Array& after);

struct Replayed {
  bool matches = false;     // the journal starts with the header of the file's bytes
  bool whole = false;       // ... and every entry after it is whole and fits
  std::size_t entries = 0;  // entries applied
};
// Applies to `items` (the file's array) the entries of `journal` up to the first one that is torn
// or does not fit: an entry applies whole or not at all.
Replayed replay(std::string_view journal, std::string_view fileBytes, Array& items);

}  // namespace qx::journal
