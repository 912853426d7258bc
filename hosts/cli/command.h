#pragma once
// The command-line client's commands. Each group of commands lives in its own file, which
// defines one register function; command_table.cpp lists those functions, so adding a group is
// one line there and nothing else.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/run_loop.h"

class AppDelegate;

namespace qx::cli {

enum ExitCode { kSuccess = 0, kFailure = 1, kUsage = 2 };

// What a running command gets: its arguments (after its name), the streams (results on out,
// messages on err) and the started client. Runs on the main thread, which is the main queue's.
struct Context {
  std::vector<std::string> args;
  std::ostream& out;
  std::ostream& err;
  RunLoop& loop;
  AppDelegate& app;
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

// The register functions of the groups, one per file.
void registerStatusCommands(CommandList& list);
void registerGamesCommands(CommandList& list);
void registerDownloadCommands(CommandList& list);
void registerInstallCommands(CommandList& list);

}  // namespace qx::cli
