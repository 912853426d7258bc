/*
 * Converts between property-list bytes and Value trees using libplist. parsePlist has libplist
 * build a node tree and toValue walks it recursively; serializePlist builds a tree with toNode and
 * asks libplist for XML or binary output. Strings, data and iterators from libplist are freed by
 * MallocPtr and whole trees by PlistPtr, so every early return releases them.
 */
#include "linux/device/plist_codec.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace qx::linux_host {
namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr double kPlistEpoch = 978307200.0;

struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

struct MallocDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using MallocPtr = std::unique_ptr<T, MallocDeleter>;

// Declared ahead because arrayValue and mapValue recurse through it.
Value toValue(plist_t node);

Value arrayValue(plist_t node) {
  Array array;
  const uint32_t size = plist_array_get_size(node);
  array.reserve(size);
  for (uint32_t i = 0; i < size; ++i) array.push_back(toValue(plist_array_get_item(node, i)));
  return array;
}

Value mapValue(plist_t node) {
  Map map;
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(node, &iter);
  MallocPtr<void> iterOwner(iter);
  while (true) {
    char* rawKey = nullptr;
    plist_t item = nullptr;
    plist_dict_next_item(node, iter, &rawKey, &item);
    MallocPtr<char> key(rawKey);
    // A null item or key ends the walk; each pass's key is freed by its owner when that pass ends.
    if (!item || !key) break;
    map.set(key.get(), toValue(item));
  }
  return map;
}

Value toValue(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return b != 0;
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // Values above INT64_MAX wrap to negative, so 2^64−1 reads as −1.
      return static_cast<std::int64_t>(u);  // negative integers are stored two's complement
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return d;
    }
    case PLIST_STRING: {
      char* raw = nullptr;
      plist_get_string_val(node, &raw);
      MallocPtr<char> s(raw);
      return std::string(s ? s.get() : "");
    }
    case PLIST_DATA: {
      char* raw = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &raw, &length);
      MallocPtr<char> d(raw);
      const auto* begin = reinterpret_cast<const std::uint8_t*>(d.get());
      return d ? Bytes(begin, begin + length) : Bytes();
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // Property-list dates count from 2001 and Date from 1970: sec 0 and usec 500000 give
      // 978307200.5.
      return Date{kPlistEpoch + sec + usec / 1e6};
    }
    case PLIST_ARRAY:
      return arrayValue(node);
    case PLIST_DICT:
      return mapValue(node);
    default:
      return Value();
  }
}

plist_t toNode(const Value& value);

plist_t dateNode(Date date) {
  // floor keeps the microsecond part non-negative: −1.25 seconds gives whole −2 and 750000
  // microseconds.
  const double since2001 = date.secondsSince1970 - kPlistEpoch;
  const double whole = std::floor(since2001);
  return plist_new_date(static_cast<int32_t>(whole),
                        static_cast<int32_t>((since2001 - whole) * 1e6));
}

plist_t toNode(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Bool:
      return plist_new_bool(value.asBool());
    case Value::Kind::Int:
      // Negative integers go out as their two's-complement bit pattern, so −1 is written as 2^64−1
      // and toValue reads it back as −1.
      return plist_new_uint(static_cast<uint64_t>(value.asInt()));
    case Value::Kind::Real:
      return plist_new_real(value.asReal());
    case Value::Kind::String:
      return plist_new_string(value.asString().c_str());
    case Value::Kind::Data:
      return plist_new_data(reinterpret_cast<const char*>(value.data().data()),
                            value.data().size());
    case Value::Kind::Date:
      return dateNode(value.date());
    case Value::Kind::Array: {
      plist_t array = plist_new_array();
      for (const Value& item : value.array())
        if (plist_t node = toNode(item)) plist_array_append_item(array, node);
      return array;
    }
    case Value::Kind::Map: {
      plist_t dict = plist_new_dict();
      for (const auto& [key, item] : value.map())
        if (plist_t node = toNode(item)) plist_dict_set_item(dict, key.c_str(), node);
      return dict;
    }
    case Value::Kind::Null:
      break;
  }
  return nullptr;
}

}  // namespace

std::optional<Value> parsePlist(std::string_view bytes) {
  // plist_from_memory takes a 32-bit length, so longer input is rejected before the call, as is
  // empty input.
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  plist_t raw = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
  PlistPtr root(raw);
  if (!root) return std::nullopt;
  return toValue(root.get());
}

std::string serializePlist(const Value& value, PlistFormat format) {
  PlistPtr root(toNode(value));
  // A null top-level value has no node, which gives an empty string.
  if (!root) return {};
  char* raw = nullptr;
  uint32_t length = 0;
  if (format == PlistFormat::Xml)
    plist_to_xml(root.get(), &raw, &length);
  else
    plist_to_bin(root.get(), &raw, &length);
  MallocPtr<char> out(raw);
  return out ? std::string(out.get(), length) : std::string();
}

}  // namespace qx::linux_host
