#pragma once
// SHA-1, only for deriving the stable device identifier from the machine id (not for security).

#include <string>
#include <string_view>

namespace qx::linux_host {

// 40 lower-case hex digits.
std::string sha1Hex(std::string_view bytes);

}  // namespace qx::linux_host
