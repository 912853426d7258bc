/*
 * Implements the ordered map as a vector of key/value pairs searched linearly, along with the
 * value's typed accessors and its destructor. The const reads never change a value's kind. They
 * return the stored item, a given fallback, or one of several shared static empties. The mutable
 * accessors instead replace a value of another kind. The destructor flattens nested containers
 * onto a local stack, so destroying a deep tree does not recurse.
 */
#include "base/value.h"

namespace qx {

Map::Map(std::initializer_list<Entry> entries) {
  // Goes through set, so a key repeated in the list keeps its first position and takes its last
  // value.
  for (const auto& [key, value] : entries) set(key, value);
}

const Value* Map::find(std::string_view key) const {
  for (const auto& entry : entries_)
    if (entry.first == key) return &entry.second;
  return nullptr;
}

Value* Map::find(std::string_view key) {
  for (auto& entry : entries_)
    if (entry.first == key) return &entry.second;
  return nullptr;
}

Value& Map::operator[](std::string_view key) {
  if (Value* existing = find(key)) return *existing;
  // A new key is added at the end, which is what keeps insertion order.
  entries_.emplace_back(std::string(key), Value());
  return entries_.back().second;
}

void Map::set(std::string_view key, Value value) { (*this)[key] = std::move(value); }

void Map::append(std::string_view key, Value value) {
  // If the key is present after all, the map holds two entries, and find and erase reach only the
  // earlier one.
  entries_.emplace_back(std::string(key), std::move(value));
}

// Removes only the first entry with that key.
bool Map::erase(std::string_view key) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == key) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

// Entries compare in order, so two maps with the same entries in a different order are unequal.
bool Map::operator==(const Map& other) const { return entries_ == other.entries_; }

Value::~Value() {
  if (!hasChildren()) return;
  // pending works as an explicit stack. Each value taken off it hands its children that have
  // children of their own to the stack before it is destroyed. Destructors therefore descend at
  // most a level or two at any nesting depth.
  Array pending;
  moveChildrenTo(pending);
  while (!pending.empty()) {
    // Moving the value out before pop_back keeps the pop from destroying a value that still has
    // children.
    Value last = std::move(pending.back());
    pending.pop_back();
    last.moveChildrenTo(pending);
  }
}

bool Value::hasChildren() const {
  return (isArray() && !array().empty()) || (isMap() && !map().empty());
}

// Leaves this value's containers empty, so destroying it no longer descends. Only children with
// children of their own are moved out: the others go with their container, a level down at most.
void Value::moveChildrenTo(Array& into) {
  if (isArray()) {
    // The container is moved into a local, which leaves v_ holding an empty container. The local,
    // with its childless items, is destroyed when this returns.
    Array items = std::move(std::get<Array>(v_));
    for (Value& item : items)
      if (item.hasChildren()) into.push_back(std::move(item));
  } else if (isMap()) {
    Map entries = std::move(std::get<Map>(v_));
    for (auto& entry : entries)
      if (entry.second.hasChildren()) into.push_back(std::move(entry.second));
  }
}

bool Value::asBool(bool fallback) const {
  if (isBool()) return std::get<bool>(v_);
  // An integer counts as true when nonzero, so 2 gives true; a real gives the fallback.
  if (isInt()) return std::get<std::int64_t>(v_) != 0;
  return fallback;
}

std::int64_t Value::asInt(std::int64_t fallback) const {
  if (isInt()) return std::get<std::int64_t>(v_);
  // Converting a real truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (isReal()) return static_cast<std::int64_t>(std::get<double>(v_));
  if (isBool()) return std::get<bool>(v_) ? 1 : 0;
  return fallback;
}

double Value::asReal(double fallback) const {
  if (isReal()) return std::get<double>(v_);
  if (isInt()) return static_cast<double>(std::get<std::int64_t>(v_));
  return fallback;
}

std::string Value::asString(std::string fallback) const {
  return isString() ? std::get<std::string>(v_) : std::move(fallback);
}

std::optional<std::string> Value::stringValue() const {
  if (isString()) return std::get<std::string>(v_);
  return std::nullopt;
}

const Array& Value::array() const {
  // The static empties let const reads return a reference for any kind without allocating.
  static const Array kEmpty;
  return isArray() ? std::get<Array>(v_) : kEmpty;
}

const Map& Value::map() const {
  static const Map kEmpty;
  return isMap() ? std::get<Map>(v_) : kEmpty;
}

Array& Value::mutableArray() {
  // Replacing discards whatever the value held, so a string becomes an empty array.
  if (!isArray()) v_ = Array();
  return std::get<Array>(v_);
}

Map& Value::mutableMap() {
  if (!isMap()) v_ = Map();
  return std::get<Map>(v_);
}

const Bytes& Value::data() const {
  static const Bytes kEmpty;
  return isData() ? std::get<Bytes>(v_) : kEmpty;
}

std::string_view Value::text() const {
  return isString() ? std::string_view(std::get<std::string>(v_)) : std::string_view();
}

const Value& Value::operator[](std::string_view key) const {
  static const Value kNull;
  const Value* found = find(key);
  // A missing key yields a reference to one shared null and inserts nothing.
  return found ? *found : kNull;
}

}  // namespace qx
