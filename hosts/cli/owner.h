#pragma once
// The kestrix process that owns its home: it starts the client once, runs its own command and
// every command its faces send, each on a thread of its own while the main thread drives the
// main queue, and leaves once none of them runs and no installation is queued. Ctrl-C in its
// terminal stops every command (downloads pause); a second one leaves at once.

#include <iosfwd>
#include <string>
#include <vector>

#include "hosts/cli/client_start.h"
#include "hosts/cli/command.h"
#include "hosts/cli/home_claim.h"

namespace qx::cli {

ExitCode runAsOwner(HomeClaim claim, const GlobalOptions& options, const Command& command,
                    std::vector<std::string> args, std::ostream& out, std::ostream& err);

}  // namespace qx::cli
