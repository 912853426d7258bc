#pragma once
// A kestrix process whose home has another owner: it sends its command to the owner and shows
// what comes back (output, exit code). Ctrl-C asks the owner to pause what the command follows;
// a second Ctrl-C leaves at once.

#include <iosfwd>
#include <optional>

#include "hosts/cli/command.h"
#include "hosts/owner/line_channel.h"
#include "hosts/owner/protocol.h"

namespace qx::cli {

// The command's exit code; nullopt when the owner ended before it took the command (it was
// leaving), so the caller claims the home again and the command runs once, elsewhere.
std::optional<ExitCode> runAsFace(owner::LineChannel& channel, const owner::CommandRequest& request,
                                  std::ostream& out, std::ostream& err);

}  // namespace qx::cli
