// libFuzzer target: m9_decode never reads or writes outside its buffers, reports only its own
// status codes, and whatever it accepts re-encodes (same version and salt) to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/m9.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* keys[] = {qx::kM9RequestKey, qx::kM9DefaultKey, nullptr};
  const char* key = keys[data[0] % 3];
  // Exact-size heap copies, so AddressSanitizer sees any access past either end.
  std::vector<std::uint8_t> envelope(data + 1, data + size);
  std::size_t capacity = m9decode_size(envelope.size());
  std::vector<std::uint8_t> plain(capacity);
  int status = m9_decode(key, envelope.data(), envelope.size(), plain.data(), &capacity);
  if (status != 0) {
    if (status != -1 && status != -4) std::abort();
    return 0;
  }
  if (capacity != envelope.size() - 10) std::abort();

  std::uint32_t salt = std::uint32_t{envelope[4]} << 24 | std::uint32_t{envelope[5]} << 16 |
                       std::uint32_t{envelope[6]} << 8 | envelope[7];
  std::vector<std::uint8_t> again(envelope.size());
  std::size_t room = again.size();
  std::uint8_t nothing = 0;
  if (m9_encode_salted(salt, envelope[3], key, plain.empty() ? &nothing : plain.data(),
                       plain.size(), again.data(), &room) != 0 ||
      again != envelope) {
    std::abort();
  }
  if (!plain.empty()) {
    std::size_t tooSmall = plain.size() - 1;
    if (m9_decode(key, envelope.data(), envelope.size(), plain.data(), &tooSmall) != -2)
      std::abort();
  }
  return 0;
}
