#include "core/fail_point.h"

#include <csignal>
#include <cstdlib>
#include <string>

namespace qx {

void failPoint(std::string_view name) {
  static const std::string chosen = [] {
    const char* value = std::getenv("KESTRIX_FAIL_POINT");
    return std::string(value ? value : "");
  }();
  if (!chosen.empty() && chosen == name) std::raise(SIGKILL);
}

}  // namespace qx
