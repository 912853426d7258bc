#include "core/plist_screen.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx {
namespace {

Status tooDeep(std::size_t limit) {
  return Status::error("malformed property list: nested deeper than " + std::to_string(limit) +
                       " levels");
}

// XML form: counts open <array> and <dict> elements; comments, declarations and CDATA sections
// are skipped; an element written as <dict/> is one level deeper but leaves nothing open.
Status checkXmlNesting(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t at = 0;
  auto skipPast = [&](std::string_view end) {
    std::size_t found = text.find(end, at);
    at = found == std::string_view::npos ? text.size() : found + end.size();
  };
  while ((at = text.find('<', at)) != std::string_view::npos) {
    std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      skipPast("-->");
    } else if (rest.starts_with("<![CDATA[")) {
      skipPast("]]>");
    } else if (rest.starts_with("<?")) {
      skipPast("?>");
    } else {
      std::size_t close = rest.find('>');
      std::string_view tag = rest.substr(1, close == std::string_view::npos ? rest.size() : close);
      bool closing = tag.starts_with('/');
      if (closing) tag.remove_prefix(1);
      std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/>"));
      bool container = name == "array" || name == "dict";
      bool empty = close != std::string_view::npos && close > 1 && rest[close - 1] == '/';
      if (container && closing && depth > 0) --depth;
      if (container && !closing) {
        if (depth + 1 > limit) return tooDeep(limit);
        if (!empty) ++depth;
      }
      skipPast(">");
    }
  }
  return Status::ok();
}

// Binary form: the trailer locates the offset table; containers list their members by object
// index. Anything this reader cannot follow is left for the parser to refuse.
class BinaryPlist {
 public:
  explicit BinaryPlist(std::string_view bytes) : bytes_(bytes) {}

  bool readTrailer() {
    if (bytes_.size() < 8 + 32) return false;
    std::size_t trailer = bytes_.size() - 32;
    offsetSize_ = byte(trailer + 6);
    refSize_ = byte(trailer + 7);
    objects_ = number(trailer + 8, 8);
    root_ = number(trailer + 16, 8);
    table_ = number(trailer + 24, 8);
    return offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 &&
           root_ < objects_ && table_ < trailer && objects_ <= (trailer - table_) / offsetSize_;
  }
  std::uint64_t objects() const { return objects_; }
  std::uint64_t root() const { return root_; }

  // An object's type (the marker's high nibble), its count (elements, characters) and where
  // what the count measures begins; nullopt when that lies outside the bytes.
  struct Object {
    std::uint8_t type = 0;
    std::uint64_t count = 0;
    std::uint64_t data = 0;
  };
  std::optional<Object> object(std::uint64_t index) const {
    std::uint64_t at = number(table_ + index * offsetSize_, offsetSize_);
    if (at >= bytes_.size()) return std::nullopt;
    Object found{static_cast<std::uint8_t>(byte(at) >> 4), byte(at) & 0x0Fu, at + 1};
    if (found.count == 0x0F) {
      at = found.data;
      if (at >= bytes_.size() || byte(at) >> 4 != 0x1) return std::nullopt;
      unsigned width = 1u << (byte(at) & 0x0F);
      if (width > 8 || at + 1 + width > bytes_.size()) return std::nullopt;
      found.count = number(at + 1, width);
      found.data = at + 1 + width;
    }
    return found;
  }

  // The member references of a container: where they start and how many; none for a scalar.
  struct Members {
    bool container = false;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
  };
  Members members(std::uint64_t index) const {
    auto found = object(index);
    if (!found || (found->type != 0xA && found->type != 0xC && found->type != 0xD)) return {};
    std::uint64_t count = found->count;
    if (found->type == 0xD) count = count > UINT64_MAX / 2 ? UINT64_MAX : count * 2;
    if (count > (bytes_.size() - found->data) / refSize_) return {};
    return {true, found->data, count};
  }

  // The bytes of an ASCII (type 5) or UTF-16 (type 6) string object; empty for anything else.
  std::string_view text(const Object& found) const {
    if (found.type != 0x5 && found.type != 0x6) return {};
    std::uint64_t length =
        found.type == 0x6 && found.count <= UINT64_MAX / 2 ? found.count * 2 : found.count;
    if (found.data > bytes_.size() || length > bytes_.size() - found.data) return {};
    return bytes_.substr(found.data, length);
  }

  std::uint64_t reference(const Members& members, std::uint64_t i) const {
    return number(members.first + i * refSize_, refSize_);
  }

 private:
  std::uint8_t byte(std::uint64_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }
  std::uint64_t number(std::uint64_t at, unsigned width) const {
    std::uint64_t n = 0;
    for (unsigned i = 0; i < width && at + i < bytes_.size(); ++i) n = n << 8 | byte(at + i);
    return n;
  }

  std::string_view bytes_;
  unsigned offsetSize_ = 0;
  unsigned refSize_ = 0;
  std::uint64_t objects_ = 0;
  std::uint64_t root_ = 0;
  std::uint64_t table_ = 0;
};

// Depth-first over the object graph with an explicit stack. Each object's height and expanded
// size are remembered, so an object shared by many containers is walked once; libplist copies a
// shared object at every use, so a list whose expansion outgrows its own bytes is refused too.
Status checkBinaryNesting(std::string_view bytes, std::size_t limit) {
  BinaryPlist plist(bytes);
  if (!plist.readTrailer()) return Status::ok();
  const std::uint64_t maxExpanded = bytes.size();
  enum : std::uint8_t { kUnseen, kOpen, kDone };
  struct Seen {
    std::uint8_t state = kUnseen;
    std::uint16_t height = 0;
    std::uint64_t expanded = 1;
  };
  std::vector<Seen> seen(plist.objects());
  struct Frame {
    std::uint64_t object;
    BinaryPlist::Members members;
    std::uint64_t next = 0;
    std::uint16_t tallest = 0;
    std::uint64_t expanded = 1;
  };
  std::vector<Frame> stack;
  auto enter = [&](std::uint64_t object) -> Status {
    BinaryPlist::Members members = plist.members(object);
    if (!members.container) {
      seen[object].state = kDone;
      return Status::ok();
    }
    if (stack.size() + 1 > limit) return tooDeep(limit);
    seen[object].state = kOpen;
    stack.push_back({object, members});
    return Status::ok();
  };
  auto addChild = [&](Frame& frame, const Seen& child) -> Status {
    if (stack.size() + child.height > limit) return tooDeep(limit);
    frame.tallest = std::max(frame.tallest, child.height);
    frame.expanded += child.expanded;
    if (frame.expanded > maxExpanded) {
      return Status::error("malformed property list: its shared objects expand beyond its size");
    }
    return Status::ok();
  };
  if (Status entered = enter(plist.root()); !entered) return entered;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.members.count) {
      Seen& done = seen[frame.object];
      done = {kDone, static_cast<std::uint16_t>(frame.tallest + 1), frame.expanded};
      stack.pop_back();
      if (stack.empty()) break;
      if (Status added = addChild(stack.back(), done); !added) return added;
      continue;
    }
    std::uint64_t child = plist.reference(frame.members, frame.next++);
    if (child >= plist.objects()) continue;
    if (seen[child].state == kOpen) {
      return Status::error("malformed property list: an object contains itself");
    }
    if (seen[child].state == kUnseen) {
      if (Status entered = enter(child); !entered) return entered;
      if (seen[child].state == kOpen) continue;
    }
    if (Status added = addChild(frame, seen[child]); !added) return added;
  }
  return Status::ok();
}

bool holdsNul(std::string_view text, bool utf16) {
  if (!utf16) return text.find('\0') != std::string_view::npos;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    if (text[i] == '\0' && text[i + 1] == '\0') return true;
  return false;
}

// libplist keeps a string's length beside its text and asserts (aborting the process) when they
// disagree, which a NUL inside the text makes them do. Each distinct string is read once; string
// objects that overlap are refused, so the scan stays within the file's size.
Status checkBinaryText(std::string_view bytes) {
  BinaryPlist plist(bytes);
  if (!plist.readTrailer()) return Status::ok();
  struct Text {
    std::uint64_t at;
    std::uint8_t type;
    std::string_view bytes;
    bool operator<(const Text& other) const { return at < other.at; }
    bool operator==(const Text& other) const { return at == other.at && type == other.type; }
  };
  std::vector<Text> texts;
  for (std::uint64_t i = 0; i < plist.objects(); ++i) {
    auto found = plist.object(i);
    if (!found) continue;
    std::string_view text = plist.text(*found);
    if (!text.empty()) texts.push_back({found->data, found->type, text});
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  std::uint64_t scanned = 0;
  for (const Text& text : texts) {
    scanned += text.bytes.size();
    if (scanned > bytes.size())
      return Status::error("malformed property list: its strings overlap");
    if (holdsNul(text.bytes, text.type == 0x6))
      return Status::error("malformed property list: a string holds a NUL");
  }
  return Status::ok();
}

// XML form: a character reference to NUL ("&#0;", "&#x00;") would put one into a string.
Status checkXmlText(std::string_view text) {
  for (std::size_t at = text.find("&#"); at != std::string_view::npos;
       at = text.find("&#", at + 2)) {
    std::size_t digits = at + 2;
    if (digits < text.size() && (text[digits] == 'x' || text[digits] == 'X')) ++digits;
    std::size_t end = digits;
    while (end < text.size() && text[end] == '0') ++end;
    if (end > digits && end < text.size() && text[end] == ';')
      return Status::error("malformed property list: a string holds a NUL");
  }
  return Status::ok();
}

}  // namespace

Status screenPropertyList(std::string_view bytes, std::size_t limit) {
  if (bytes.starts_with("bplist")) {
    if (Status text = checkBinaryText(bytes); !text) return text;
    return checkBinaryNesting(bytes, limit);
  }
  if (Status text = checkXmlText(bytes); !text) return text;
  return checkXmlNesting(bytes, limit);
}

}  // namespace qx
