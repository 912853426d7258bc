#include "hosts/cli/embedded_portal.h"

#include <ostream>

#include "hosts/linux/linux_platform.h"
#include "hosts/linux/portal_launcher.h"
#include "platform/platform.h"

namespace qx::cli {

// Only the default address is ours to serve; any other configured portal is used as it is.
bool ensurePortal(const std::string& baseUrl, std::ostream& err) {
  if (baseUrl != linux_host::kDefaultPortal) return true;
  auto started = linux_host::ensurePortalRunning(
      {.baseUrl = baseUrl, .dataDir = platform().homeDir / "Portal"});
  if (!started) {
    err << "kestrix: cannot start the embedded portal: " << started.status().message() << "\n";
    return false;
  }
  return true;
}

}  // namespace qx::cli
