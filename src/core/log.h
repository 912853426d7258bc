#pragma once
// Developer log lines: they go to the process's standard error only, never to a file of the
// client. Thread-safe (one line per call).

#include <string_view>

namespace qx {

void logLine(std::string_view line);

}  // namespace qx
