#pragma once
// The command-line client's commands. Each group of commands lives in its own file, which
// defines one register function; command_table.cpp lists those functions, so adding a group is
// one line there and nothing else.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace qx::cli {

enum ExitCode { kSuccess = 0, kFailure = 1, kUsage = 2 };

// What a running command gets: its arguments (after its name) and the terminal it was typed in,
// which is the owner's own or a face's: the streams (results on out, messages on err), the
// working directory, whether out is a terminal, and whether Ctrl-C was pressed there. Runs on a
// thread of its own in the owner of the home, beside other commands (wait.h).
struct Context {
  std::vector<std::string> args;
  std::ostream& out;
  std::ostream& err;
  std::filesystem::path cwd;
  bool terminal = false;
  std::function<bool()> interrupted;
};

struct Command {
  std::string name;
  std::string arguments;    // e.g. "ID [ID...]"; empty when it takes none
  std::string summary;      // one line for the command list
  std::string help;         // more lines for "kestrix NAME --help"; may be empty
  bool usesPortal = false;  // the embedded portal is started first when it is the configured one
  std::function<ExitCode(Context&)> run;
};

using CommandList = std::vector<Command>;

// Every command, in the order of the groups and then of their registration.
const CommandList& commands();
// The command of that name, or none.
const Command* findCommand(const std::string& name);
// Runs the command in the started client, the embedded portal started first when it needs it.
ExitCode runCommand(const Command& command, Context& context);

// The register functions of the groups, one per file.
void registerStatusCommands(CommandList& list);
void registerGamesCommands(CommandList& list);
void registerDownloadCommands(CommandList& list);
void registerInstallCommands(CommandList& list);
void registerPersonalCommands(CommandList& list);

}  // namespace qx::cli
