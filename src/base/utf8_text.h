#pragma once
// Text checks shared by the readers of outside input.

#include <string_view>

namespace qx {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF) without a NUL: the text a property list may hold. A binary list can carry other
// bytes, which libplist would write back in a form it cannot read (or cut short).
bool isUtf8WithoutNul(std::string_view text);

}  // namespace qx
