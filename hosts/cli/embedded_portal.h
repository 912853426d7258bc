#pragma once
// The hook through which commands that talk to the portal get one: when the configured portal is
// the default loopback address and nothing answers there, kestrix-portal is started there in the
// background (hosts/linux/portal_launcher.h) with its data in <home>/Portal, and stays up.

#include <iosfwd>
#include <string>

namespace qx::cli {

// Called before a command with usesPortal runs. Returns false (and says why on err) when the
// portal could not be made available.
bool ensurePortal(const std::string& baseUrl, std::ostream& err);

}  // namespace qx::cli
