/*
 * Converts between the dynamic Value and libplist trees, and reads and writes property list bytes
 * and files. Reading first tries readBinaryPropertyList. Whatever that does not take is screened
 * by screenPropertyList, parsed by plist_from_memory, converted by valueFromPlist, and its text
 * checked for UTF-8 without NUL. Writing encodes with writeBinaryPropertyList and stores with
 * writeFileAtomically. plistFromValue builds a libplist tree through toPlist, which threads one
 * Status through the recursion and stops at the first value it cannot write.
 */
#include "core/property_list.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "base/utf8_text.h"
#include "core/atomic_file.h"
#include "core/binary_plist_reader.h"
#include "core/binary_plist_writer.h"
#include "core/plist_screen.h"

namespace qx {
namespace {

// libplist counts dates from 2001-01-01; the value counts from 1970.
constexpr double kPlistEpochIn1970 = 978307200.0;

// Copies a C string that libplist allocated, then frees it; a null pointer gives an empty string.
template <class T, class Free>
std::string takeString(T* text, Free free) {
  std::string out = text ? std::string(text) : std::string();
  if (text) free(text);
  return out;
}

Value dictFromPlist(plist_t node) {
  Map map;
  plist_dict_iter it = nullptr;
  plist_dict_new_iter(node, &it);
  for (;;) {
    char* key = nullptr;
    plist_t item = nullptr;
    plist_dict_next_item(node, it, &key, &item);
    // The iterator signals the end by leaving key null.
    if (!key) break;
    std::string name = takeString(key, ::free);
    map.set(name, valueFromPlist(item));
  }
  ::free(it);
  return map;
}

// Walks the array with an iterator: libplist 2.2 finds the n-th item by walking the list, which
// makes reading by index quadratic (a 10,000-entry list took most of a second).
Value arrayFromPlist(plist_t node) {
  Array array;
  array.reserve(plist_array_get_size(node));
  plist_array_iter it = nullptr;
  plist_array_new_iter(node, &it);
  for (;;) {
    plist_t item = nullptr;
    plist_array_next_item(node, it, &item);
    if (!item) break;
    array.push_back(valueFromPlist(item));
  }
  ::free(it);
  return array;
}

Value scalarFromPlist(plist_t node, plist_type type) {
  switch (type) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return b != 0;
    }
    case PLIST_UINT: {  // libplist keeps every integer as 64 bits; signed values round-trip
      uint64_t n = 0;
      plist_get_uint_val(node, &n);
      // The bits are reinterpreted, so 2^64 − 1 reads back as −1, which matches the uint64 cast
      // toPlist uses when writing.
      return static_cast<std::int64_t>(n);
    }
    case PLIST_UID: {
      uint64_t n = 0;
      plist_get_uid_val(node, &n);
      return static_cast<std::int64_t>(n);
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return d;
    }
    case PLIST_STRING: {
      // By pointer and length: libplist's copying getter asserts that the text holds no NUL.
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      return text ? std::string(text, length) : std::string();
    }
    case PLIST_KEY: {
      char* s = nullptr;
      plist_get_key_val(node, &s);
      return takeString(s, ::free);
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      Bytes data(bytes, bytes + length);
      ::free(bytes);
      return data;
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // Shifts from the 2001 epoch to 1970: sec 0 with usec 500000 gives 978307200.5.
      return Date{kPlistEpochIn1970 + sec + usec / 1e6};
    }
    default:
      return Value();
  }
}

// libplist keeps whole seconds in 32 bits: dates beyond that range are written at its ends.
plist_t newDate(Date date) {
  constexpr double kFirst = std::numeric_limits<int32_t>::min();
  constexpr double kLast = std::numeric_limits<int32_t>::max();
  double since2001 = date.secondsSince1970 - kPlistEpochIn1970;
  // NaN has no order for std::clamp to place, so it is written as 0 seconds, the 2001 epoch
  // itself.
  if (std::isnan(since2001)) since2001 = 0;
  since2001 = std::clamp(since2001, kFirst, kLast);
  // Microseconds are the non-negative fraction above the floor: −1.25 seconds becomes −2 seconds
  // and 750000 microseconds.
  double whole = std::floor(since2001);
  return plist_new_date(static_cast<int32_t>(whole),
                        static_cast<int32_t>(std::lround((since2001 - whole) * 1e6)));
}

// Recursion bounded by the nesting check that came before.
bool textIsUtf8(const Value& value) {
  // Checks every string and every map key in the tree; other scalars pass.
  if (value.isString()) return isUtf8WithoutNul(value.text());
  for (const auto& item : value.array())
    if (!textIsUtf8(item)) return false;
  for (const auto& [key, item] : value.map())
    if (!isUtf8WithoutNul(key) || !textIsUtf8(item)) return false;
  return true;
}

Status nullError() { return Status::error("a property list cannot hold a null value"); }

plist_t toPlist(const Value& value, std::size_t depth, Status& status);

// Null items are skipped, which leaves their keys out. When a child fails, the loop stops but the
// partial dict is still returned, so its parent attaches it and the PlistPtr in plistFromValue
// frees the whole tree once status reports the failure.
plist_t mapToPlist(const Map& map, std::size_t depth, Status& status) {
  plist_t dict = plist_new_dict();
  for (const auto& [key, item] : map) {
    if (item.isNull()) continue;
    plist_t child = toPlist(item, depth + 1, status);
    if (!child) break;
    plist_dict_set_item(dict, key.c_str(), child);
  }
  return dict;
}

plist_t arrayToPlist(const Array& array, std::size_t depth, Status& status) {
  plist_t list = plist_new_array();
  for (const auto& item : array) {
    plist_t child = toPlist(item, depth + 1, status);
    if (!child) break;
    plist_array_append_item(list, child);
  }
  return list;
}

// Sets status and returns null on the first value that cannot be written.
plist_t toPlist(const Value& value, std::size_t depth, Status& status) {
  // After the first failure every call returns null at once, so the container loops above stop at
  // their next item.
  if (!status) return nullptr;
  // The root is at depth 0, so a container at depth kMaxValueNesting fails: with a limit of 2,
  // [[[]]] fails at its innermost array.
  if (depth >= kMaxValueNesting && (value.isArray() || value.isMap())) {
    status = Status::error("a property list cannot nest deeper than " +
                           std::to_string(kMaxValueNesting) + " levels");
    return nullptr;
  }
  switch (value.kind()) {
    case Value::Kind::Null:
      status = nullError();
      return nullptr;
    case Value::Kind::Bool:
      return plist_new_bool(value.asBool());
    case Value::Kind::Int:
      // The int64 bits are kept as uint64, and scalarFromPlist casts them back.
      return plist_new_uint(static_cast<uint64_t>(value.asInt()));
    case Value::Kind::Real:
      return plist_new_real(value.asReal());
    case Value::Kind::String:
      return plist_new_string(value.asString().c_str());
    case Value::Kind::Data: {
      const Bytes& data = value.data();
      return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
    }
    case Value::Kind::Date:
      return newDate(value.date());
    case Value::Kind::Array:
      return arrayToPlist(value.array(), depth, status);
    case Value::Kind::Map:
      return mapToPlist(value.map(), depth, status);
  }
  return nullptr;
}

}  // namespace

// A null node gives a null Value, and so does any type that scalarFromPlist's switch does not
// list.
Value valueFromPlist(plist_t node) {
  if (!node) return Value();
  plist_type type = plist_get_node_type(node);
  if (type == PLIST_DICT) return dictFromPlist(node);
  if (type == PLIST_ARRAY) return arrayFromPlist(node);
  return scalarFromPlist(node, type);
}

Result<PlistPtr> plistFromValue(const Value& value) {
  Status status;
  PlistPtr root(toPlist(value, 0, status));
  if (!status) return status;
  return root;
}

Result<Value> readPropertyListBytes(std::string_view bytes) {
  if (bytes.empty()) return Status::error("empty, not a property list");
  // plist_from_memory takes a 32-bit length, so larger input is refused before the cast below.
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
    return Status::error("too large for a property list");
  }
  // Binary lists are read straight into values, their nesting and text checked on the way;
  // libplist takes what that reader leaves, once screened.
  if (std::optional<Value> value = readBinaryPropertyList(bytes)) return std::move(*value);
  // The screen runs before plist_from_memory, with the same kMaxValueNesting limit that toPlist
  // enforces when writing.
  if (Status nesting = screenPropertyList(bytes, kMaxValueNesting); !nesting) return nesting;
  plist_t node = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &node);
  PlistPtr root(node);
  // A failed parse leaves node null.
  if (!root) return Status::error("malformed property list");
  Value value = valueFromPlist(root.get());
  if (!textIsUtf8(value))
    return Status::error("malformed property list: text that is not UTF-8 or holds a NUL");
  return value;
}

std::optional<Value> decodePropertyList(std::string_view bytes) {
  auto value = readPropertyListBytes(bytes);
  // Drops the failure reason, which readPropertyListBytes keeps.
  if (!value) return std::nullopt;
  return std::move(*value);
}

Result<std::string> encodePropertyList(const Value& value) {
  return writeBinaryPropertyList(value);
}

std::optional<Value> readPropertyList(const std::filesystem::path& path) {
  auto value = readPropertyListFile(path);
  if (!value) return std::nullopt;
  return std::move(*value);
}

Result<Value> readPropertyListFile(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  if (!bytes) return Status::error("cannot read " + path.string());
  auto value = readPropertyListBytes(*bytes);
  // The path becomes a prefix of the message, e.g. "a.plist: malformed property list".
  if (!value) return Status::error(path.string() + ": " + value.status().message());
  return value;
}

Status writePropertyList(const std::filesystem::path& path, const Value& value) {
  auto bytes = encodePropertyList(value);
  // An encoding failure returns before the file is touched.
  if (!bytes)
    return Status::error("cannot write " + path.string() + ": " + bytes.status().message());
  return writeFileAtomically(path, *bytes);
}

}  // namespace qx
