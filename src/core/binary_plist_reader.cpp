#include "core/binary_plist_reader.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/utf8_text.h"

namespace qx {
namespace {

// Property lists count dates from 2001-01-01; the value counts from 1970.
constexpr double kPlistEpochIn1970 = 978307200.0;
constexpr size_t kTrailerBytes = 32;
constexpr int kMaxNesting = static_cast<int>(kMaxValueNesting);

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<Value> read() {
    if (bytes_.size() < 8 + kTrailerBytes || bytes_.substr(0, 8) != "bplist00") return std::nullopt;
    const size_t trailer = bytes_.size() - kTrailerBytes;
    offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
    refSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
    const auto count = number(trailer + 8, 8);
    const auto top = number(trailer + 16, 8);
    const auto table = number(trailer + 24, 8);
    // Offsets and references may take any width up to 8 bytes (libplist writes 3-byte offsets).
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || !count || !top ||
        !table)
      return std::nullopt;
    objectCount_ = *count;
    tableOffset_ = *table;
    if (objectCount_ == 0 || *top >= objectCount_ || tableOffset_ < 8 || tableOffset_ > trailer ||
        objectCount_ > (trailer - tableOffset_) / offsetSize_)
      return std::nullopt;
    return object(*top, 0);
  }

 private:
  static bool validSize(size_t n) { return n == 1 || n == 2 || n == 4 || n == 8; }

  // A big-endian unsigned number of `size` bytes at `at`, inside the bytes.
  std::optional<std::uint64_t> number(std::uint64_t at, size_t size) const {
    if (at > bytes_.size() || size > bytes_.size() - at) return std::nullopt;
    std::uint64_t n = 0;
    for (size_t i = 0; i < size; ++i) n = (n << 8) | static_cast<unsigned char>(bytes_[at + i]);
    return n;
  }

  // `size` bytes at `at`, inside the object area (before the offset table).
  std::optional<std::string_view> span(std::uint64_t at, std::uint64_t size) const {
    if (at > tableOffset_ || size > tableOffset_ - at) return std::nullopt;
    return bytes_.substr(at, size);
  }

  // The element count of the object whose marker is at `at`, and where its contents start.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> countAndStart(std::uint64_t at) const {
    const auto marker = static_cast<unsigned char>(bytes_[at]);
    if ((marker & 0x0F) != 0x0F) return std::make_pair(std::uint64_t{marker & 0x0Fu}, at + 1);
    const auto intMarker = span(at + 1, 1);
    if (!intMarker || (static_cast<unsigned char>((*intMarker)[0]) & 0xF0) != 0x10)
      return std::nullopt;
    const size_t size = size_t{1} << (static_cast<unsigned char>((*intMarker)[0]) & 0x0F);
    if (size > 8 || !span(at + 2, size)) return std::nullopt;
    return std::make_pair(*number(at + 2, size), at + 2 + size);
  }

  // Where object `index` starts, inside the object area.
  std::optional<std::uint64_t> offsetOf(std::uint64_t index) const {
    if (index >= objectCount_) return std::nullopt;
    const auto at = number(tableOffset_ + index * offsetSize_, offsetSize_);
    if (!at || *at < 8 || *at >= tableOffset_) return std::nullopt;
    return at;
  }

  std::optional<Value> object(std::uint64_t index, int depth) {
    // More visits than there are references means containers shared many times over, which
    // expand exponentially: left to libplist, as before.
    if (++visits_ > objectCount_ + maxRefs()) return std::nullopt;
    const auto at = offsetOf(index);
    if (!at) return std::nullopt;
    const auto marker = static_cast<unsigned char>(bytes_[*at]);
    const unsigned low = marker & 0x0F;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08 || marker == 0x09) return Value(marker == 0x09);
        return std::nullopt;
      case 0x1:
        return integer(*at + 1, size_t{1} << low);
      case 0x2:
        return real(*at + 1, low);
      case 0x3:
        return marker == 0x33 ? date(*at + 1) : std::nullopt;
      case 0x4:
      case 0x5:
      case 0x6:
        return stringOrData(*at, marker >> 4);
      case 0x8:
        return uid(*at + 1, low + 1);
      // A container at this depth would be one level too many (a cycle, too: a list that refers
      // back to its parents nests without end).
      case 0xA:
        return depth < kMaxNesting ? array(*at, depth) : std::nullopt;
      case 0xD:
        return depth < kMaxNesting ? dictionary(*at, depth) : std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // 1, 2 and 4 bytes are unsigned, 8 two's complement; 16 is left to libplist.
  std::optional<Value> integer(std::uint64_t at, size_t size) const {
    if (size > 8 || !span(at, size)) return std::nullopt;
    return Value(static_cast<std::int64_t>(*number(at, size)));
  }

  std::optional<Value> uid(std::uint64_t at, size_t size) const {
    if (!validSize(size) || !span(at, size)) return std::nullopt;
    return Value(static_cast<std::int64_t>(*number(at, size)));
  }

  std::optional<double> realAt(std::uint64_t at, unsigned sizeCode) const {
    if ((sizeCode != 2 && sizeCode != 3) || !span(at, size_t{1} << sizeCode)) return std::nullopt;
    if (sizeCode == 2) return std::bit_cast<float>(static_cast<std::uint32_t>(*number(at, 4)));
    return std::bit_cast<double>(*number(at, 8));
  }

  std::optional<Value> real(std::uint64_t at, unsigned sizeCode) const {
    const auto d = realAt(at, sizeCode);
    return d ? std::optional<Value>(*d) : std::nullopt;
  }

  // Kept to the microsecond, as libplist hands dates out.
  std::optional<Value> date(std::uint64_t at) const {
    const auto d = realAt(at, 3);
    if (!d || !std::isfinite(*d) || std::fabs(*d) >= 2147483648.0) return std::nullopt;
    const auto sec = static_cast<std::int32_t>(*d);
    const auto usec =
        static_cast<std::int32_t>(std::fabs((*d - static_cast<std::int64_t>(*d)) * 1e6));
    return Value(Date{kPlistEpochIn1970 + sec + usec / 1e6});
  }

  std::optional<Value> stringOrData(std::uint64_t at, unsigned kind) const {
    if (kind == 0x5) {
      const auto text = asciiText(at);
      return text ? std::optional<Value>(std::string(*text)) : std::nullopt;
    }
    const auto counted = countAndStart(at);
    if (!counted) return std::nullopt;
    const auto [count, start] = *counted;
    if (kind == 0x6) return utf16(start, count);
    const auto content = span(start, count);
    if (!content) return std::nullopt;
    return Value(Bytes(content->begin(), content->end()));
  }

  // The text of the ASCII string object at `at`, viewed in place.
  std::optional<std::string_view> asciiText(std::uint64_t at) const {
    const auto counted = countAndStart(at);
    if (!counted) return std::nullopt;
    const auto content = span(counted->second, counted->first);
    if (!content || !isUtf8WithoutNul(*content)) return std::nullopt;
    return content;
  }

  // A dictionary key, viewed in place when it is ASCII (every dictionary that has a key refers
  // to one object, so a list of records would otherwise make its keys again for each record);
  // other keys are made into `made` and viewed there.
  std::optional<std::string_view> key(std::uint64_t index, int depth, std::optional<Value>& made) {
    const auto at = offsetOf(index);
    if (at && static_cast<unsigned char>(bytes_[*at]) >> 4 == 0x5) return asciiText(*at);
    made = object(index, depth);
    if (!made || !made->isString()) return std::nullopt;
    return made->text();
  }

  std::optional<Value> utf16(std::uint64_t start, std::uint64_t units) const {
    if (units > tableOffset_ / 2) return std::nullopt;
    const auto content = span(start, units * 2);
    if (!content) return std::nullopt;
    std::string text;
    text.reserve(units * 3);
    for (std::uint64_t i = 0; i < units; ++i) {
      std::uint32_t code = *number(start + i * 2, 2);
      if (code == 0 || (code >= 0xDC00 && code <= 0xDFFF)) return std::nullopt;
      if (code >= 0xD800 && code <= 0xDBFF) {
        if (++i == units) return std::nullopt;
        const std::uint32_t low = *number(start + i * 2, 2);
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      }
      appendUtf8(text, code);
    }
    return Value(std::move(text));
  }

  static void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  std::uint64_t maxRefs() const { return tableOffset_ / refSize_; }

  // The references of a container: `count` of them at `start`, inside the object area.
  bool refsFit(std::uint64_t start, std::uint64_t count) const {
    return count <= tableOffset_ / refSize_ && span(start, count * refSize_).has_value();
  }

  std::optional<Value> array(std::uint64_t at, int depth) {
    const auto counted = countAndStart(at);
    if (!counted || !refsFit(counted->second, counted->first)) return std::nullopt;
    const auto [count, start] = *counted;
    Array items;
    items.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      auto item = object(*number(start + i * refSize_, refSize_), depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
    return Value(std::move(items));
  }

  std::optional<Value> dictionary(std::uint64_t at, int depth) {
    const auto counted = countAndStart(at);
    if (!counted || counted->first > tableOffset_ || !refsFit(counted->second, counted->first * 2))
      return std::nullopt;
    const auto [count, start] = *counted;
    Map map;
    map.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::optional<Value> made;
      const auto text = key(*number(start + i * refSize_, refSize_), depth + 1, made);
      if (!text) return std::nullopt;
      auto item = object(*number(start + (count + i) * refSize_, refSize_), depth + 1);
      if (!item) return std::nullopt;
      map.set(*text, std::move(*item));
    }
    return Value(std::move(map));
  }

  std::string_view bytes_;
  size_t offsetSize_ = 0, refSize_ = 0;
  std::uint64_t objectCount_ = 0, tableOffset_ = 0;
  std::uint64_t visits_ = 0;
};

}  // namespace

std::optional<Value> readBinaryPropertyList(std::string_view bytes) { return Reader(bytes).read(); }

}  // namespace qx
