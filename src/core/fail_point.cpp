/*
 * Kills the process when the named point equals KESTRIX_FAIL_POINT.
 */
#include "core/fail_point.h"

#include <cstdlib>
#include <string>

#include "platform/os_process.h"

namespace qx {

void failPoint(std::string_view name) {
  // The environment is read once; later changes are not seen.
  static const std::string chosen = [] {
    const char* value = std::getenv("KESTRIX_FAIL_POINT");
    return std::string(value ? value : "");
  }();
  if (!chosen.empty() && chosen == name) os::killThisProcess();
}

}  // namespace qx
