#include "hosts/cli/embedded_portal.h"

namespace qx::cli {

// The embedded portal does not exist yet: nothing is started, the configured address is used as
// it is.
bool ensurePortal(const std::string&) { return true; }

}  // namespace qx::cli
