#pragma once
// Developer log lines: they go to the process's standard error only, and only when the
// environment variable KESTRIX_LOG is set, so a command's own messages are not buried under
// them. Never written to a file of the client. Thread-safe (one line per call).

#include <string_view>

namespace qx {

void logLine(std::string_view line);
// A message the user must see although no command asked for it (a damaged file set aside):
// always written to standard error, prefixed "kestrix: ". Thread-safe.
void warnUser(std::string_view line);

}  // namespace qx
