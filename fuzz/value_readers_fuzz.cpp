// libFuzzer target: the JSON and property-list readers take any bytes without crashing, never
// yield a value nested deeper than the limit, and what they accept is written in a form that
// reads again.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/value_json.h"
#include "core/property_list.h"

namespace {

std::size_t depthOf(const qx::Value& value) {
  std::size_t deepest = 0;
  for (const auto& item : value.array()) deepest = std::max(deepest, depthOf(item));
  for (const auto& [key, item] : value.map()) deepest = std::max(deepest, depthOf(item));
  return value.isArray() || value.isMap() ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto json = qx::readJson(bytes)) {
    if (depthOf(*json) > qx::kMaxValueNesting) std::abort();
    auto again = qx::readJson(qx::toJson(*json));
    if (!again || depthOf(*again) != depthOf(*json)) std::abort();
  }
  if (auto plist = qx::readPropertyListBytes(bytes)) {
    if (depthOf(*plist) > qx::kMaxValueNesting) std::abort();
    if (auto encoded = qx::encodePropertyList(*plist)) {
      auto again = qx::readPropertyListBytes(*encoded);
      if (!again || depthOf(*again) != depthOf(*plist)) std::abort();
    }
  }
  return 0;
}
