#pragma once
// kestrix [--home DIR] [--portal URL] [--device DIR] COMMAND [ARGS]: parses the global options,
// answers --help at every level, starts the client and runs the command. Results go to out,
// messages to err.

#include <iosfwd>
#include <string>
#include <vector>

#include "hosts/cli/command.h"

namespace qx::cli {

// The arguments after the program name. Usage and help are answered here; a command runs in the
// owner of the home (owner.h), which this process is or reaches as a face (face.h). Starting the
// client installs the platform for the rest of the process, so a process runs at most one
// command that gets that far.
ExitCode run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qx::cli
