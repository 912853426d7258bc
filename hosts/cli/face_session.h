#pragma once
// One face's command, run inside the owner: reads the command, runs it with the face's streams,
// working directory and terminal, turns the face's "pause" (or its going away) into the
// command's Ctrl-C, and answers the exit code. Runs on a thread of its own.

#include <atomic>
#include <functional>

#include "hosts/cli/owner_sessions.h"
#include "hosts/linux/device/durable_file.h"

namespace qx::cli {

// ownerInterrupted: Ctrl-C in the owner's own terminal, which stops every command.
void serveFace(linux_host::UniqueFd connection, OwnerSessions& sessions,
               const std::atomic<bool>& ownerInterrupted);

}  // namespace qx::cli
