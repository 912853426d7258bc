/*
 * Builds and replays the journal format. header binds a journal to exact file bytes by length and
 * FNV-1a hash, entry frames an encoded splice array, splices diffs two arrays, and replay checks
 * the header and then walks the frames until the first bad one.
 */
#include "core/journal_format.h"

#include <algorithm>
#include <cstdint>

#include "base/fnv_hash.h"
#include "core/property_list.h"

namespace qx::journal {
namespace {

constexpr std::string_view kMagic = "KXJRNL01";
constexpr std::size_t kFrameBytes = 4 + 8;  // payload length, payload hash

// Writes the low `bytes` bytes, least significant first; a 4-byte length keeps only the low 32
// bits.
void putLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::uint64_t getLittleEndian(std::string_view in, int bytes) {
  std::uint64_t value = 0;
  // The unsigned char cast keeps high bytes from sign-extending into the result.
  for (int i = 0; i < bytes; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
  return value;
}

// Applies an entry whole, or not at all when any of its splices does not fit.
bool apply(Value entry, Array& items) {
  // The first pass changes nothing, so an entry that fails leaves items untouched.
  if (!entry.isArray()) return false;
  std::int64_t size = static_cast<std::int64_t>(items.size());
  for (const Value& op : entry.array()) {
    const Value& at = op["at"];
    const Value& removed = op["removed"];
    if (!at.isInt() || !removed.isInt() || !op["inserted"].isArray()) return false;
    if (at.asInt() < 0 || removed.asInt() < 0 || at.asInt() > size ||
        removed.asInt() > size - at.asInt())
      return false;
    // Each splice is checked against the size the earlier ones leave: size 5 with {at 3, removed
    // 2, inserted [a]} leaves 4, so the next "at" may be at most 4.
    size += static_cast<std::int64_t>(op["inserted"].array().size()) - removed.asInt();
  }
  for (Value& op : entry.mutableArray()) {
    auto at = items.begin() + op["at"].asInt();
    const auto removed = static_cast<std::size_t>(op["removed"].asInt());
    Array& inserted = op.mutableMap()["inserted"].mutableArray();
    // Replacing in place keeps a long list from shifting for each changed item.
    const std::size_t replaced = std::min(removed, inserted.size());
    std::move(inserted.begin(), inserted.begin() + replaced, at);
    // erase returns the position just after the overwritten items, where the rest of the insertion
    // goes.
    at = items.erase(at + replaced, at + removed);
    items.insert(at, std::make_move_iterator(inserted.begin() + replaced),
                 std::make_move_iterator(inserted.end()));
  }
  return true;
}

}  // namespace

std::string header(std::string_view fileBytes) {
  std::string out(kMagic);
  putLittleEndian(out, fileBytes.size(), 8);
  putLittleEndian(out, fnv1a64(fileBytes), 8);
  return out;
}

Result<std::string> entry(Array splices) {
  auto payload = encodePropertyList(Value(std::move(splices)));
  if (!payload) return payload.status();
  std::string out;
  out.reserve(kFrameBytes + payload->size());
  putLittleEndian(out, payload->size(), 4);
  putLittleEndian(out, fnv1a64(*payload), 8);
  out += *payload;
  return out;
}

Array splices(const Array& before, const Array& after) {
  Array out;
  auto splice = [&](std::size_t at, std::size_t removed, std::size_t inserted) {
    Map op;
    op.append("at", at);
    op.append("removed", removed);
    op.append("inserted", Array(after.begin() + at, after.begin() + at + inserted));
    out.emplace_back(std::move(op));
  };
  // Same length: each run of differing items becomes one splice. For [a,b,c,d] to [a,X,c,Y], the
  // result is {1,1,[X]} and {3,1,[Y]}.
  if (before.size() == after.size()) {
    for (std::size_t i = 0; i < after.size();) {
      if (before[i] == after[i]) {
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      while (end < after.size() && !(before[end] == after[end])) ++end;
      splice(i, end - i, end - i);
      i = end;
    }
    return out;
  }
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  // The tail is bounded by what the head leaves, so the two never overlap. For [a,b,c] to
  // [a,X,Y,c], head 1 and tail 1 give {at 1, removed 1, inserted [X,Y]}.
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  splice(head, before.size() - head - tail, after.size() - head - tail);
  return out;
}

Replayed replay(std::string_view journal, std::string_view fileBytes, Array& items) {
  Replayed replayed;
  // A journal of other bytes applies nothing and leaves matches false.
  if (!journal.starts_with(header(fileBytes))) return replayed;
  replayed.matches = true;
  std::string_view rest = journal.substr(kHeaderBytes);
  while (!rest.empty()) {
    // A remainder shorter than a frame reads as length 0, which counts as torn.
    const std::uint64_t length = rest.size() < kFrameBytes ? 0 : getLittleEndian(rest, 4);
    std::string_view payload = rest.substr(std::min(rest.size(), kFrameBytes), length);
    // A zero length, a short payload or a wrong hash stops here, and whole stays false.
    if (length == 0 || payload.size() != length ||
        fnv1a64(payload) != getLittleEndian(rest.substr(4), 8))
      return replayed;
    auto decoded = readPropertyListBytes(payload);
    if (!decoded || !apply(std::move(*decoded), items)) return replayed;
    ++replayed.entries;
    rest.remove_prefix(kFrameBytes + length);
  }
  replayed.whole = true;
  return replayed;
}

}  // namespace qx::journal
