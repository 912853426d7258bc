/*
 * Rejects property list bytes whose arrays and dictionaries nest deeper than a limit, before a
 * parser sees them. checkPlistNesting picks the form by the "bplist" prefix. For binary bytes,
 * BinaryPlist reads the trailer and offset table, and checkBinaryNesting walks the object graph on
 * its own stack, remembering each finished object's height and expanded size. Any other bytes are
 * scanned as XML text for open array and dict tags. Bytes that either reader cannot follow pass,
 * for the parser to refuse.
 */
#include "core/plist_nesting.h"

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
      // The view takes close characters from index 1, so it still ends with the '>'. The name
      // stops at whitespace, '/' or '>', so "<dict>", "<dict/>" and "<dict a>" all give "dict".
      std::string_view tag = rest.substr(1, close == std::string_view::npos ? rest.size() : close);
      bool closing = tag.starts_with('/');
      if (closing) tag.remove_prefix(1);
      std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/>"));
      bool container = name == "array" || name == "dict";
      bool empty = close != std::string_view::npos && close > 1 && rest[close - 1] == '/';
      if (container && closing && depth > 0) --depth;
      if (container && !closing) {
        // The limit is tested before counting, so a self-closing container can fail too: with
        // limit 2 and two dicts open, "<dict/>" gives 3 > 2.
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

  // The trailer is the last 32 bytes. The checks keep later reads inside the file: objects_ table
  // entries of offsetSize_ bytes, starting at table_, must end before the trailer, and root_ must
  // be a valid index into that table.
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

  // The member references of a container: where they start and how many; none for a scalar.
  struct Members {
    bool container = false;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
  };
  // Follows the object's table offset to its marker, whose high nibble is the type and low nibble
  // the count. A low nibble of 0x0F means the count follows as an integer whose marker's low
  // nibble gives its width as a power of two: 0x12 gives 1 << 2 = 4 bytes.
  Members members(std::uint64_t object) const {
    std::uint64_t at = number(table_ + object * offsetSize_, offsetSize_);
    if (at >= bytes_.size()) return {};
    std::uint8_t marker = byte(at);
    std::uint8_t type = marker >> 4;
    bool dict = type == 0xD;
    if (type != 0xA && type != 0xC && !dict) return {};
    std::uint64_t count = marker & 0x0F;
    ++at;
    if (count == 0x0F) {
      if (at >= bytes_.size() || byte(at) >> 4 != 0x1) return {};
      unsigned width = 1u << (byte(at) & 0x0F);
      if (width > 8 || at + 1 + width > bytes_.size()) return {};
      count = number(at + 1, width);
      at += 1 + width;
    }
    // A dictionary's references number twice its count. Saturating keeps a huge count from
    // wrapping, so the bound test below refuses it, and every index below an accepted count reads
    // from inside the bytes.
    if (dict) count = count > UINT64_MAX / 2 ? UINT64_MAX : count * 2;
    if (count > (bytes_.size() - at) / refSize_) return {};
    return {true, at, count};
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
  // An object's expanded size is one plus its children's sizes, counting a shared child at each
  // use. A root array referring 10 times to one array of 10 scalars expands to 1 + 10 × 11 = 111,
  // which is refused in a file under 111 bytes.
  const std::uint64_t maxExpanded = bytes.size();
  // kOpen marks a container on the stack, so meeting it again as a child is a cycle; kDone keeps
  // the height and size for reuse.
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
  // Scalars are finished at once and never pushed; a container is pushed only while the open
  // containers stay within the limit.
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
  // A finished child of height h, under a frame at depth stack.size(), reaches that depth plus h.
  // This catches depth reached through a shared object that was first walked under a shallower
  // parent: frame depth 2, height 3 and limit 4 give 5 > 4.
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
      // Popping first makes stack.size() the parent's depth when addChild runs.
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
      // A child that was just pushed is not finished, and the push may have moved the stack, so
      // the loop goes on with the new top; the child is added to its parent when it finishes.
      if (seen[child].state == kOpen) continue;
    }
    if (Status added = addChild(frame, seen[child]); !added) return added;
  }
  return Status::ok();
}

}  // namespace

Status checkPlistNesting(std::string_view bytes, std::size_t limit) {
  if (bytes.starts_with("bplist")) return checkBinaryNesting(bytes, limit);
  return checkXmlNesting(bytes, limit);
}

}  // namespace qx
