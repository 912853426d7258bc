#pragma once
// The dynamic value shared by information dictionaries, bridge arguments, cached values, stored
// records and JSON answers. Maps keep insertion order, so stored files and answers round-trip.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qx {

class Value;
// The deepest nesting of arrays and maps that any reader of outside or stored data accepts and
// any writer produces; deeper input is malformed. It keeps every walk of a value shallow.
inline constexpr std::size_t kMaxValueNesting = 256;

using Bytes = std::vector<std::uint8_t>;
using Array = std::vector<Value>;

// An ordered string-keyed map; look-ups are linear, which suits the small maps of this client.
class Map {
 public:
  using Entry = std::pair<std::string, Value>;
  Map() = default;
  Map(std::initializer_list<Entry> entries);

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  Value& operator[](std::string_view key);  // inserts null when absent
  void set(std::string_view key, Value value);
  // For a key the map does not hold, as the caller knows: no look-up.
  void append(std::string_view key, Value value);
  void reserve(size_t entries);
  bool erase(std::string_view key);
  // Defined after Value, which must be complete for the entries to be used.
  size_t size() const;
  bool empty() const;
  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;
  std::vector<Entry>::iterator begin();
  std::vector<Entry>::iterator end();
  bool operator==(const Map& other) const;

 private:
  std::vector<Entry> entries_;
};

// A point in time, in seconds since 1970 (property lists carry dates; JSON gets the number).
struct Date {
  double secondsSince1970 = 0;
  bool operator==(const Date&) const = default;
};

class Value {
 public:
  enum class Kind { Null, Bool, Int, Real, String, Data, Date, Array, Map };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(std::int64_t{i}) {}
  Value(unsigned i) : v_(std::int64_t{i}) {}
  Value(long i) : v_(std::int64_t{i}) {}
  Value(long long i) : v_(std::int64_t{i}) {}
  Value(unsigned long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned long long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(Bytes b) : v_(std::move(b)) {}
  Value(Date d) : v_(d) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Map m) : v_(std::move(m)) {}
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  // Iterative, so a value nested to any depth goes without deep recursion.
  ~Value();

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isInt() const { return kind() == Kind::Int; }
  bool isReal() const { return kind() == Kind::Real; }
  bool isNumber() const { return isInt() || isReal(); }
  bool isString() const { return kind() == Kind::String; }
  bool isData() const { return kind() == Kind::Data; }
  bool isDate() const { return kind() == Kind::Date; }
  bool isArray() const { return kind() == Kind::Array; }
  bool isMap() const { return kind() == Kind::Map; }

  // Typed reads: the value when it has that kind, otherwise the fallback. Numbers convert between
  // integer and real; nothing else converts.
  bool asBool(bool fallback = false) const;
  std::int64_t asInt(std::int64_t fallback = 0) const;
  double asReal(double fallback = 0) const;
  std::string asString(std::string fallback = {}) const;
  std::optional<std::string> stringValue() const;

  const Array& array() const;     // empty when not an array
  const Map& map() const;         // empty when not a map
  Array& mutableArray();          // turns the value into an array when it is none
  Map& mutableMap();              // turns the value into a map when it is none
  const Bytes& data() const;      // empty when not data
  std::string_view text() const;  // empty when not a string; lives as long as the value
  Date date() const { return isDate() ? std::get<Date>(v_) : Date{}; }

  // Map member access; a missing key or a non-map gives null.
  const Value& operator[](std::string_view key) const;
  const Value* find(std::string_view key) const { return isMap() ? map().find(key) : nullptr; }

  bool operator==(const Value& other) const { return v_ == other.v_; }

 private:
  bool hasChildren() const;
  void moveChildrenTo(Array& into);

  std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, Date, Array, Map> v_;
};

inline size_t Map::size() const { return entries_.size(); }
inline bool Map::empty() const { return entries_.empty(); }
inline void Map::reserve(size_t entries) { entries_.reserve(entries); }
inline std::vector<Map::Entry>::const_iterator Map::begin() const { return entries_.begin(); }
inline std::vector<Map::Entry>::const_iterator Map::end() const { return entries_.end(); }
inline std::vector<Map::Entry>::iterator Map::begin() { return entries_.begin(); }
inline std::vector<Map::Entry>::iterator Map::end() { return entries_.end(); }

}  // namespace qx
