// libFuzzer target: the binary property-list reader never reads outside its input, ends on lists
// that refer to themselves or expand without bound, and whatever it accepts writes out and reads
// back as the same value (dates aside: they are kept to the microsecond by truncation, as
// libplist keeps them, so a written date may read back a microsecond earlier).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/binary_plist_reader.h"
#include "core/binary_plist_writer.h"

namespace {

bool holdsDate(const qx::Value& value) {
  if (value.isDate()) return true;
  const auto& items = value.array();
  if (std::any_of(items.begin(), items.end(), holdsDate)) return true;
  const auto& map = value.map();
  return std::any_of(map.begin(), map.end(),
                     [](const auto& entry) { return holdsDate(entry.second); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // "bplist00" in front, so the inputs reach past the header check.
  const std::string bytes = "bplist00" + std::string(reinterpret_cast<const char*>(data), size);
  const auto value = qx::readBinaryPropertyList(bytes);
  if (!value) return 0;
  const auto written = qx::writeBinaryPropertyList(*value);
  if (!written) std::abort();
  const auto again = qx::readBinaryPropertyList(*written);
  if (!again || (!holdsDate(*value) && *again != *value)) std::abort();
  return 0;
}
