/*
 * Writes log lines to standard error; logLine is gated on KESTRIX_LOG, warnUser is not.
 */
#include "base/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qx {

namespace {

void writeLine(std::string_view prefix, std::string_view line) {
  // One static mutex serialises the writers, so lines from different threads never interleave.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(),
               static_cast<int>(line.size()), line.data());
}

}  // namespace

void logLine(std::string_view line) {
  if (std::getenv("KESTRIX_LOG") != nullptr) writeLine("", line);
}

void warnUser(std::string_view line) { writeLine("kestrix: ", line); }

}  // namespace qx
