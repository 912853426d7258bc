/*
 * Converts a Value tree into a libplist node tree and serialises it as XML or binary. build
 * dispatches on the value's kind and recurses through buildMap and buildArray; containers take
 * ownership of the children added to them, so only the root needs freeing, which PlistPtr does
 * when toPlist returns.
 */
#include "plist_text.h"

#include <plist/plist.h>

#include <memory>

namespace qx::portal {
namespace {

// Lets unique_ptr release a libplist node with plist_free.
struct PlistFree {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Declared ahead because maps and arrays recurse back into it.
plist_t build(const Value& value);

plist_t buildMap(const Map& map) {
  plist_t dict = plist_new_dict();
  for (const auto& [key, item] : map) plist_dict_set_item(dict, key.c_str(), build(item));
  return dict;
}

plist_t buildArray(const Array& array) {
  plist_t list = plist_new_array();
  for (const auto& item : array) plist_array_append_item(list, build(item));
  return list;
}

plist_t build(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Bool:
      return plist_new_bool(value.asBool() ? 1 : 0);
    case Value::Kind::Int:
      // Integers are cast to unsigned 64-bit before they are stored.
      return plist_new_uint(static_cast<uint64_t>(value.asInt()));
    case Value::Kind::Real:
      return plist_new_real(value.asReal());
    case Value::Kind::String:
      return plist_new_string(value.asString().c_str());
    case Value::Kind::Data: {
      const auto& bytes = value.data();
      return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    case Value::Kind::Date: {
      // Property-list dates count from 2001-01-01.
      double since2001 = value.date().secondsSince1970 - 978307200.0;
      // The seconds are truncated toward zero and the remainder becomes microseconds, e.g. 1.25 s
      // past the epoch gives 1 s and 250000 µs.
      auto seconds = static_cast<int32_t>(since2001);
      return plist_new_date(seconds, static_cast<int32_t>((since2001 - seconds) * 1e6));
    }
    case Value::Kind::Array:
      return buildArray(value.array());
    case Value::Kind::Map:
      return buildMap(value.map());
    // Null falls through to the empty string below.
    case Value::Kind::Null:
      break;
  }
  return plist_new_string("");
}

}  // namespace

std::string toPlist(const Value& value, PlistFormat format) {
  PlistPtr root(build(value));
  char* bytes = nullptr;
  uint32_t length = 0;
  if (format == PlistFormat::Xml) {
    plist_to_xml(root.get(), &bytes, &length);
    // A null output buffer gives an empty string instead of a crash.
    std::string out(bytes ? bytes : "", length);
    plist_to_xml_free(bytes);
    return out;
  }
  plist_to_bin(root.get(), &bytes, &length);
  std::string out(bytes ? bytes : "", length);
  plist_to_bin_free(bytes);
  return out;
}

}  // namespace qx::portal
