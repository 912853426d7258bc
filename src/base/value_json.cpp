#include "base/value_json.h"

#include <nlohmann/json.hpp>

namespace qx {
namespace {

using Json = nlohmann::ordered_json;

Value fromJson(const Json& json) {
  switch (json.type()) {
    case Json::value_t::boolean:
      return json.get<bool>();
    case Json::value_t::number_integer:
      return json.get<std::int64_t>();
    case Json::value_t::number_unsigned:
      return static_cast<std::int64_t>(json.get<std::uint64_t>());
    case Json::value_t::number_float:
      return json.get<double>();
    case Json::value_t::string:
      return json.get<std::string>();
    case Json::value_t::array: {
      Array array;
      array.reserve(json.size());
      for (const auto& item : json) array.push_back(fromJson(item));
      return array;
    }
    case Json::value_t::object: {
      Map map;
      for (const auto& [key, item] : json.items()) map.set(key, fromJson(item));
      return map;
    }
    default:
      return Value();
  }
}

std::string base64(const Bytes& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = bytes[i] << 16;
    if (i + 1 < bytes.size()) chunk |= bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) chunk |= bytes[i + 2];
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
  }
  return out;
}

Json toJsonValue(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null:
      return nullptr;
    case Value::Kind::Bool:
      return value.asBool();
    case Value::Kind::Int:
      return value.asInt();
    case Value::Kind::Real:
      return value.asReal();
    case Value::Kind::String:
      return value.asString();
    case Value::Kind::Data:
      return base64(value.data());
    case Value::Kind::Date:
      return value.date().secondsSince1970;
    case Value::Kind::Array: {
      Json array = Json::array();
      for (const auto& item : value.array()) array.push_back(toJsonValue(item));
      return array;
    }
    case Value::Kind::Map: {
      Json object = Json::object();
      for (const auto& [key, item] : value.map()) object[key] = toJsonValue(item);
      return object;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<Value> parseJson(std::string_view text) {
  Json json = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return std::nullopt;
  return fromJson(json);
}

std::string toJson(const Value& value) {
  return toJsonValue(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace qx
