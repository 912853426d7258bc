#pragma once
// Property lists at the edge of the dynamic value, through libplist. Any form is read (binary or
// XML); files are written in binary form. Maps keep their order and every kind keeps its type,
// dates and data included. Property lists have no null: a null map entry is left out (reading
// the key back gives null again) and a null anywhere else cannot be written.

#include <plist/plist.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/value.h"

namespace qx {

// Owns one libplist tree.
struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

Value valueFromPlist(plist_t node);
// Fails for a null outside a map and for nesting deeper than kMaxValueNesting.
Result<PlistPtr> plistFromValue(const Value& value);

// Binary or XML bytes; fails when they are no property list or nest deeper than
// kMaxValueNesting.
Result<Value> readPropertyListBytes(std::string_view bytes);
std::optional<Value> decodePropertyList(std::string_view bytes);
Result<std::string> encodePropertyList(const Value& value);  // binary form

// Nullopt when the file is missing or unreadable.
std::optional<Value> readPropertyList(const std::filesystem::path& path);
// Fails with the reason when the file is missing or unreadable.
Result<Value> readPropertyListFile(const std::filesystem::path& path);
// Binary form, written atomically: on failure the old file is intact.
Status writePropertyList(const std::filesystem::path& path, const Value& value);

}  // namespace qx
