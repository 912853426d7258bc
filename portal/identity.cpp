/*
 * Checks the client's identity query parameters in key order and reports the first problem found,
 * or an empty text when there is none.
 */
#include "identity.h"

#include <cctype>

namespace qx::portal {
namespace {

bool isUuid(const std::string& text) {
  // Hyphens must sit at 8, 13, 18 and 23, with hexadecimal digits of either case everywhere else.
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

std::string identityProblem(const ParamLookup& param) {
  std::string values[5];
  const char* keys[5] = {"platform", "version", "uuid", "ch", "template_version"};
  for (int i = 0; i < 5; ++i) {
    // The first missing key ends the check; template_version only has to be present.
    if (!param(keys[i], values[i])) return std::string("missing identity parameter ") + keys[i];
  }
  if (values[0] != "ios") return "platform is \"" + values[0] + "\", not \"ios\"";
  if (values[1].empty()) return "empty version";
  if (!isUuid(values[2])) return "uuid \"" + values[2] + "\" is not a 36-character UUID";
  if (values[3].empty()) return "empty ch";
  return {};
}

}  // namespace qx::portal
