/*
 * Converts between the dynamic value and JSON text with nlohmann's ordered JSON. Reading drives a
 * SAX handler, which attaches each parsed scalar or container directly into the value tree. The
 * handler keeps a stack of pointers to the containers that are still open. Writing walks the value
 * recursively into an ordered JSON tree and dumps it. Both directions apply kMaxValueNesting: the
 * reader fails, and the writer writes null instead.
 */
#include "base/value_json.h"

#include <nlohmann/json.hpp>

namespace qx {
namespace {

using Json = nlohmann::ordered_json;

// Builds the value straight from the parser's events: no intermediate tree, and a nesting
// limit checked as containers open (the parser itself keeps no recursion).
class ValueBuilder : public nlohmann::json_sax<Json> {
 public:
  Value take() { return std::move(root_); }
  const std::string& error() const { return error_; }

  bool null() override { return add(Value()); }
  bool boolean(bool b) override { return add(b); }
  bool number_integer(number_integer_t n) override { return add(n); }
  bool number_unsigned(number_unsigned_t n) override { return add(static_cast<std::int64_t>(n)); }
  bool number_float(number_float_t d, const string_t&) override { return add(d); }
  bool string(string_t& s) override { return add(std::move(s)); }
  bool binary(binary_t&) override { return add(Value()); }
  bool start_object(std::size_t) override { return open(Map()); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception&) override {
    // Only the byte position is kept, not the library's message. Returning false stops the parse.
    error_ = "malformed JSON at byte " + std::to_string(position);
    return false;
  }

 private:
  // Containers being filled; each is the last entry of the one below, so the pointers stay valid.
  std::vector<Value*> open_;
  Value root_;
  std::string key_;
  std::string error_;

  // Puts a finished scalar or a new container where the parse is. That is the root when nothing is
  // open, the end of the innermost array, or under the last key read in the innermost map. It
  // returns the value's address so an opened container can be filled.
  Value* place(Value value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Value& parent = *open_.back();
    if (parent.isArray()) {
      parent.mutableArray().push_back(std::move(value));
      return &parent.mutableArray().back();
    }
    // Through operator[], so a key repeated in one object keeps its first position with the later
    // value: {"a":1,"b":2,"a":3} gives a=3 before b.
    Value& slot = parent.mutableMap()[key_];
    slot = std::move(value);
    return &slot;
  }
  bool add(Value value) {
    place(std::move(value));
    return true;
  }
  bool open(Value container) {
    // With 256 containers open, the next one is refused, and the false stops the parse, so
    // readJson fails with this message.
    if (open_.size() >= kMaxValueNesting) {
      error_ = "malformed JSON: nested deeper than " + std::to_string(kMaxValueNesting) + " levels";
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }
};

// Standard alphabet with "=" padding, as in the bytes 0x4D 0x61 giving "TWE=".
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

Json toJsonValue(const Value& value, std::size_t depth) {
  // Scalars are written at any depth. Only a container at depth 256 or more becomes null, so the
  // output has at most the 256 levels the reader accepts.
  if (depth >= kMaxValueNesting && (value.isArray() || value.isMap())) return nullptr;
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
      // Data leaves as a string, so reading the text back gives a String, not Data.
      return base64(value.data());
    case Value::Kind::Date:
      // A date leaves as a bare number and reads back as a Real.
      return value.date().secondsSince1970;
    case Value::Kind::Array: {
      Json array = Json::array();
      for (const auto& item : value.array()) array.push_back(toJsonValue(item, depth + 1));
      return array;
    }
    case Value::Kind::Map: {
      Json object = Json::object();
      // A key appended twice to the map collapses to one member holding the later value.
      for (const auto& [key, item] : value.map()) object[key] = toJsonValue(item, depth + 1);
      return object;
    }
  }
  return nullptr;
}

}  // namespace

Result<Value> readJson(std::string_view text) {
  ValueBuilder builder;
  if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
    // Falls back to a generic message when the builder recorded none.
    return Status::error(builder.error().empty() ? "malformed JSON" : builder.error());
  }
  return builder.take();
}

std::optional<Value> parseJson(std::string_view text) {
  auto value = readJson(text);
  // Drops the reason that readJson carries.
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::string toJson(const Value& value) {
  // -1 gives compact output on one line, and false keeps non-ASCII as UTF-8. replace writes
  // invalid UTF-8 in strings as U+FFFD instead of throwing.
  return toJsonValue(value, 0).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace qx
