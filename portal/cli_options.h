#pragma once
// The command line of kestrix-portal: server options and the switches to set at start.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/status.h"
#include "portal_server.h"

namespace qx::portal {

extern const char kUsage[];

struct CommandLine {
  PortalOptions options;
  std::uint64_t throttle = 0;
  std::optional<std::pair<std::uint64_t, int>> dropAfter;  // bytes, times
  std::vector<std::pair<std::string, PathRule>> rules;
  std::vector<std::pair<std::string, std::uint64_t>> packageSizes;
};

Result<CommandLine> parseCommandLine(int argc, const char* const* argv);
void applySwitches(PortalServer& server, const CommandLine& line);

}  // namespace qx::portal
