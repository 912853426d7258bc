#include "core/binary_plist_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace qx {
namespace {

// Property lists count dates from 2001-01-01; the value counts from 1970.
constexpr double kPlistEpochIn1970 = 978307200.0;

enum Marker : std::uint8_t {
  kFalse = 0x08,
  kTrue = 0x09,
  kInt = 0x10,
  kReal = 0x23,
  kDate = 0x33,
  kData = 0x40,
  kAscii = 0x50,
  kUtf16 = 0x60,
  kArray = 0xA0,
  kDict = 0xD0,
};

// One object of the list: a value, or a string (keys and string values, each text once).
struct Object {
  const Value* value = nullptr;  // null for a string
  std::string_view text;
  // An array's items, or a dictionary's keys then its values: a range of the flattener's refs.
  std::size_t firstRef = 0, refCount = 0;
};

class Flattener {
 public:
  // The index of the value's object; sets status on a value that cannot be written.
  std::uint64_t add(const Value& value, std::size_t depth = 0) {
    if (value.isString()) return addText(value.text());
    const std::uint64_t index = objects_.size();
    objects_.push_back({&value, {}});
    if (value.isNull()) status_ = Status::error("a property list cannot hold a null value");
    if (depth >= kMaxValueNesting && (value.isArray() || value.isMap())) {
      status_ = Status::error("a property list cannot nest deeper than " +
                              std::to_string(kMaxValueNesting) + " levels");
      return index;
    }
    // The object's range is taken before its children add theirs, and filled by position: the
    // children's additions may move the refs.
    const std::size_t first = refs_.size();
    std::size_t count = 0;
    if (value.isArray()) {
      const Array& items = value.array();
      count = items.size();
      refs_.resize(first + count);
      for (std::size_t at = 0; at < items.size(); ++at)
        refs_[first + at] = add(items[at], depth + 1);
    } else if (value.isMap()) {
      const auto& map = value.map();
      const auto kept = static_cast<std::size_t>(std::count_if(
          map.begin(), map.end(), [](const auto& entry) { return !entry.second.isNull(); }));
      count = 2 * kept;
      refs_.resize(first + count);
      std::size_t at = 0;
      for (const auto& [key, item] : map) {
        if (item.isNull()) continue;
        refs_[first + at] = addKey(at, key);
        refs_[first + kept + at++] = add(item, depth + 1);
      }
    }
    objects_[index].firstRef = first;
    objects_[index].refCount = count;
    return index;
  }
  const std::vector<Object>& objects() const { return objects_; }
  const std::vector<std::uint64_t>& refs() const { return refs_; }
  const Status& status() const { return status_; }

 private:
  // `text` outlives the flattener's use of it: a map key or a string of the value. Each text is
  // one object. The look-up is an open-addressed table of object indices with their texts' hashes:
  // with a text per record field, a node per text made the look-up most of a large list's writing
  // time, and the hashes spare a probe and a growth from touching the texts.
  std::uint64_t addText(std::string_view text) {
    if (2 * (texts_ + 1) > slots_.size()) growSlots();
    const std::size_t hash = std::hash<std::string_view>()(text);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      Slot& at = slots_[slot];
      if (at.index == kEmptySlot) {
        at = {hash, objects_.size()};
        ++texts_;
        objects_.push_back({nullptr, text, {}});
        return at.index;
      }
      if (at.hash == hash && objects_[at.index].text == text) return at.index;
    }
  }

  // The maps of a list mostly share their keys in the same order: the last map's key at that
  // place is the first guess, before the look-up.
  std::uint64_t addKey(std::size_t place, std::string_view key) {
    if (place < lastKeys_.size() && objects_[lastKeys_[place]].text == key) return lastKeys_[place];
    if (place >= lastKeys_.size()) lastKeys_.resize(place + 1);
    return lastKeys_[place] = addText(key);
  }

  void growSlots() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(64, 2 * old.size()), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& moving : old) {
      if (moving.index == kEmptySlot) continue;
      std::size_t slot = moving.hash & mask;
      while (slots_[slot].index != kEmptySlot) slot = (slot + 1) & mask;
      slots_[slot] = moving;
    }
  }

  static constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};
  struct Slot {
    std::size_t hash = 0;
    std::uint64_t index = kEmptySlot;
  };
  std::vector<Object> objects_;
  std::vector<std::uint64_t> refs_;
  std::vector<Slot> slots_;              // a power of two in size, at most half full
  std::vector<std::uint64_t> lastKeys_;  // the objects of the last map's keys, by place
  std::size_t texts_ = 0;
  Status status_;
};

int bytesFor(std::uint64_t n) {
  if (n <= 0xFF) return 1;
  if (n <= 0xFFFF) return 2;
  if (n <= 0xFFFFFFFFu) return 4;
  return 8;
}

void putBigEndian(std::string& out, std::uint64_t n, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((n >> shift) & 0xFF));
}

// Integers of 1, 2 and 4 bytes are unsigned; a negative one takes 8.
void putInt(std::string& out, std::int64_t n) {
  const int bytes = n < 0 ? 8 : bytesFor(static_cast<std::uint64_t>(n));
  out.push_back(static_cast<char>(kInt | std::countr_zero(static_cast<unsigned>(bytes))));
  putBigEndian(out, static_cast<std::uint64_t>(n), bytes);
}

void putMarker(std::string& out, Marker type, std::uint64_t count) {
  if (count < 15) {
    out.push_back(static_cast<char>(type | count));
    return;
  }
  out.push_back(static_cast<char>(type | 0x0F));
  putInt(out, static_cast<std::int64_t>(count));
}

void putDouble(std::string& out, Marker type, double d) {
  out.push_back(static_cast<char>(type));
  putBigEndian(out, std::bit_cast<std::uint64_t>(d), 8);
}

// UTF-16 code units of UTF-8 text; a malformed sequence becomes U+FFFD.
std::vector<std::uint16_t> utf16Of(std::string_view text) {
  std::vector<std::uint16_t> units;
  units.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80       ? 1
                       : lead >> 5 == 6  ? 2
                       : lead >> 4 == 14 ? 3
                       : lead >> 3 == 30 ? 4
                                         : 0;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    valid = valid && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (!valid) {
      units.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 | (code >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 | (code & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
    i += static_cast<size_t>(length);
  }
  return units;
}

void putText(std::string& out, std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    putMarker(out, kAscii, text.size());
    out.append(text);
    return;
  }
  const std::vector<std::uint16_t> units = utf16Of(text);
  putMarker(out, kUtf16, units.size());
  for (std::uint16_t unit : units) putBigEndian(out, unit, 2);
}

void putObject(std::string& out, const Object& object, const std::vector<std::uint64_t>& refs,
               int refSize) {
  if (!object.value) return putText(out, object.text);
  const Value& value = *object.value;
  switch (value.kind()) {
    case Value::Kind::Bool:
      out.push_back(static_cast<char>(value.asBool() ? kTrue : kFalse));
      return;
    case Value::Kind::Int:
      return putInt(out, value.asInt());
    case Value::Kind::Real:
      return putDouble(out, kReal, value.asReal());
    case Value::Kind::Date:
      return putDouble(out, kDate, value.date().secondsSince1970 - kPlistEpochIn1970);
    case Value::Kind::Data: {
      const Bytes& data = value.data();
      putMarker(out, kData, data.size());
      out.append(reinterpret_cast<const char*>(data.data()), data.size());
      return;
    }
    case Value::Kind::Array:
    case Value::Kind::Map: {
      const bool isArray = value.isArray();
      putMarker(out, isArray ? kArray : kDict, isArray ? object.refCount : object.refCount / 2);
      for (std::size_t at = 0; at < object.refCount; ++at)
        putBigEndian(out, refs[object.firstRef + at], refSize);
      return;
    }
    case Value::Kind::Null:
    case Value::Kind::String:
      return;  // refused while flattening; strings are text objects
  }
}

}  // namespace

Result<std::string> writeBinaryPropertyList(const Value& value) {
  Flattener flat;
  const std::uint64_t top = flat.add(value);
  if (!flat.status()) return flat.status();
  const std::vector<Object>& objects = flat.objects();
  const int refSize = bytesFor(objects.size());

  std::string out = "bplist00";
  std::vector<std::uint64_t> offsets;
  offsets.reserve(objects.size());
  for (const Object& object : objects) {
    offsets.push_back(out.size());
    putObject(out, object, flat.refs(), refSize);
  }
  const std::uint64_t tableOffset = out.size();
  const int offsetSize = bytesFor(tableOffset);
  for (std::uint64_t offset : offsets) putBigEndian(out, offset, offsetSize);
  out.append(6, '\0');
  out.push_back(static_cast<char>(offsetSize));
  out.push_back(static_cast<char>(refSize));
  putBigEndian(out, objects.size(), 8);
  putBigEndian(out, top, 8);
  putBigEndian(out, tableOffset, 8);
  return out;
}

}  // namespace qx
