#pragma once
// The identity parameters every portal URL of the client carries: platform, version, uuid, ch
// and template_version.

#include <functional>
#include <string>

namespace qx::portal {

// Looks a query parameter up; false when the request has none of that name.
using ParamLookup = std::function<bool(const std::string& key, std::string& value)>;

// An empty text when the parameters are complete and well-formed, otherwise what is wrong:
// a missing key, a platform other than "ios", an empty version or channel, or a uuid that is not
// 36 characters of hexadecimal digits and hyphens (8-4-4-4-12). template_version may be empty.
std::string identityProblem(const ParamLookup& param);

}  // namespace qx::portal
