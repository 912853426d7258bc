/*
 * Parses .strings text into a Map with a small cursor-based Reader, and caches one parsed table
 * per name for localizedString(). Each statement is read as key, '=', value, ';'. On any mismatch
 * the reader skips to just past the next ';', so a malformed line costs only itself.
 */
#include "core/string_table.h"

#include <map>
#include <mutex>
#include <optional>

#include "core/atomic_file.h"
#include "platform/platform.h"

namespace qx {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool skipSpaceAndComments() {
    for (;;) {
      while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      if (text_.substr(pos_, 2) == "//")
        pos_ = after(text_.find('\n', pos_), 1);
      else if (text_.substr(pos_, 2) == "/*")
        pos_ = after(text_.find("*/", pos_ + 2), 2);
      else
        return pos_ < text_.size();
    }
  }
  bool take(char c) {
    skipSpaceAndComments();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  std::optional<std::string> quoted() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      char c = text_[pos_++];
      if (c == '\\' && pos_ < text_.size()) {
        c = text_[pos_++];
        if (c == 'n')
          c = '\n';
        else if (c == 't')
          c = '\t';
      }
      out += c;
    }
    // Without a closing quote the whole string is rejected.
    if (pos_ >= text_.size()) return std::nullopt;
    ++pos_;
    return out;
  }
  // Skips to just after the next ";" (or the end).
  void skipStatement() { pos_ = after(text_.find(';', pos_), 1); }

 private:
  // Just past a match of the given length, or the end when there was none.
  size_t after(size_t found, size_t length) const {
    return found == std::string_view::npos ? text_.size() : found + length;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

Map parseStringTable(std::string_view text) {
  Map entries;
  Reader reader(text);
  while (reader.skipSpaceAndComments()) {
    auto key = reader.quoted();
    std::optional<std::string> value;
    if (key && reader.take('=')) value = reader.quoted();
    // Example: for "a" = b; the value is not quoted, so nothing is stored and the reader resumes
    // after that ';'.
    if (key && value && reader.take(';'))
      entries.set(*key, *value);
    else
      reader.skipStatement();
  }
  return entries;
}

std::string localizedString(std::string_view key, std::string_view table,
                            std::string_view fallback) {
  // The mutex is held across the file read, so first lookups of different tables run one after
  // another.
  static std::mutex mutex;
  static auto* tables = new std::map<std::string, Map, std::less<>>();
  std::lock_guard lock(mutex);
  auto it = tables->find(table);
  if (it == tables->end()) {
    // A missing or unreadable file yields an empty table that is cached as well, so the file is
    // not read again and every lookup returns the fallback.
    auto text = readFile(platform().bundleDir / (std::string(table) + ".strings")).value_or("");
    it = tables->emplace(std::string(table), parseStringTable(text)).first;
  }
  const Value* value = it->second.find(key);
  return value ? value->asString() : std::string(fallback);
}

}  // namespace qx
