/*
 * Fills a catalogue format in one pass, using each argument once, in order.
 */
#include "stats/event_record.h"

namespace qx {

std::string formatRecord(std::string_view format, std::initializer_list<RecordArg> args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    const char conversion = i + 1 < format.size() ? format[i + 1] : '\0';
    // A "%" that is followed by anything else, or that ends the format, is copied as it is; for
    // example "a%xb" stays "a%xb".
    if (c != '%' || (conversion != '@' && conversion != 'd' && conversion != '%')) {
      out += c;
      continue;
    }
    ++i;
    if (conversion == '%') {
      out += '%';
    } else if (next != args.end()) {
      out += (next++)->text();
    }
  }
  return out;
}

}  // namespace qx
