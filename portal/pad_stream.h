#pragma once
// Filler bytes for generated packages: xorshift64, fast and incompressible enough that an
// archive is as large as asked. Chunks filled one after another equal one fill of the whole.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qx::portal {

class PadStream {
 public:
  // The state must not be zero (xorshift would stay at zero).
  explicit PadStream(std::uint64_t state) : state_(state) {}
  void fill(void* out, size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(out);
    for (size_t i = 0; i < size; i += 8) {
      state_ ^= state_ << 13;
      state_ ^= state_ >> 7;
      state_ ^= state_ << 17;
      std::memcpy(bytes + i, &state_, std::min<size_t>(8, size - i));
    }
  }

 private:
  std::uint64_t state_;
};

}  // namespace qx::portal
