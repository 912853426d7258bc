#pragma once
// Filling a record format of the catalogue (event_codes.h). Neither codes nor arguments are
// escaped: an argument holding a backquote or "=" is written unchanged.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qx {

// One argument of a record: a text for "%@" or a number for "%d".
class RecordArg {
 public:
  RecordArg(std::string_view text) : text_(text) {}                  // NOLINT: implicit by design
  RecordArg(const char* text) : text_(text) {}                       // NOLINT
  RecordArg(const std::string& text) : text_(text) {}                // NOLINT
  RecordArg(int number) : text_(std::to_string(number)) {}           // NOLINT
  RecordArg(std::int64_t number) : text_(std::to_string(number)) {}  // NOLINT
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Replaces each "%@" and "%d" of the format, in order, by the next argument ("" once they run
// out); "%%" gives "%". Other characters are copied as they are.
std::string formatRecord(std::string_view format, std::initializer_list<RecordArg> args);

}  // namespace qx
