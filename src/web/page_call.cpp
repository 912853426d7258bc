/*
 * Converts page argument values to text, so operations read numbers sent from script the same way
 * as strings.
 */
#include "web/page_call.h"

#include <cmath>
#include <cstdint>

#include "base/value_json.h"

std::string pageText(const qx::Value* value) {
  if (!value) return {};
  if (value->isString()) return value->asString();
  if (value->isInt()) return std::to_string(value->asInt());
  if (value->isReal()) {
    double number = value->asReal();
    // Whole reals below 9e15 print without a fraction, e.g. 42.0 as "42"; other reals, e.g. 1.5,
    // go through JSON.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9.0e15)
      return std::to_string(static_cast<std::int64_t>(number));
    return qx::toJson(*value);
  }
  return {};
}

std::string QXPageCall::text(std::string_view key) const { return pageText(arg(key)); }
