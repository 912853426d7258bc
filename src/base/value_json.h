#pragma once
// JSON at the edges of the dynamic value. Parse failures give no value, as callers expect;
// readJson says why.

#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/value.h"

namespace qx {

// Fails for malformed text, which includes nesting deeper than kMaxValueNesting.
Result<Value> readJson(std::string_view text);
std::optional<Value> parseJson(std::string_view text);
// Data becomes base64 text and dates their seconds since 1970; JSON has neither. Nesting deeper
// than kMaxValueNesting is written as null, so the text always reads back.
std::string toJson(const Value& value);

}  // namespace qx
