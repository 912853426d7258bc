#pragma once
// Addresses on the portal host: the configured base, the path, the identity parameters and, when
// given, "&" and the extra parameters (appended unencoded). Thread-safe.

#include <string>
#include <string_view>

namespace qx {

std::string portalUrl(std::string_view path, std::string_view extra = {});

}  // namespace qx
