#pragma once
// JSON at the edges of the dynamic value. Parse failures give no value, as callers expect.

#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

namespace qx {

std::optional<Value> parseJson(std::string_view text);
// Data becomes base64 text and dates their seconds since 1970; JSON has neither.
std::string toJson(const Value& value);

}  // namespace qx
