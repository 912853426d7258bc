#pragma once
// A byte buffer; the same type as qx::Bytes in core/value.h, for code that needs no Value.

#include <cstdint>
#include <vector>

namespace qx {
using Bytes = std::vector<std::uint8_t>;
}  // namespace qx
