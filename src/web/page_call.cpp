#include "web/page_call.h"

#include "base/value_json.h"

std::string QXPageCall::text(std::string_view key) const {
  const qx::Value* value = arg(key);
  if (!value) return {};
  if (value->isString()) return value->asString();
  if (value->isInt()) return std::to_string(value->asInt());
  if (value->isReal()) return qx::toJson(*value);
  return {};
}
