#include "base/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qx {

void logLine(std::string_view line) {
  if (std::getenv("KESTRIX_LOG") == nullptr) return;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace qx
