#pragma once
// The command line of kestrix-portal: server options and the switches to set at start.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "portal_server.h"

namespace qx::portal {

extern const char kUsage[];

struct CommandLine {
  PortalOptions options;
  std::uint64_t throttle = 0;
  std::optional<std::pair<std::uint64_t, int>> dropAfter;  // bytes, times
  std::vector<std::pair<std::string, PathRule>> rules;
  std::vector<std::pair<std::string, std::uint64_t>> packageSizes;
  // Set: only write the template archive there (for the client's bundle) and exit.
  std::filesystem::path templateArchive;
  std::string templateVersion;                           // of that archive
  std::string portalBaseUrl = "http://127.0.0.1:18080";  // named in that archive's config.js
  bool withGuide = false;                                // that archive carries the guide
};

Result<CommandLine> parseCommandLine(int argc, const char* const* argv);
void applySwitches(PortalServer& server, const CommandLine& line);

}  // namespace qx::portal
