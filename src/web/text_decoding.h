#pragma once
// Answer bodies in a named character set, decoded to UTF-8. Thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Nothing when the set is unknown or the bytes are not valid in it; UTF-8 when none is named.
std::optional<std::string> decodeToUtf8(std::string_view bytes,
                                        const std::optional<std::string>& charset);

}  // namespace qx
