/*
 * Holds the one command list, built on first use by calling each group's register function in a
 * fixed order, with lookup by name and a runner that starts the embedded portal before any command
 * that uses it.
 */
#include <algorithm>

#include "hosts/cli/command.h"
#include "hosts/cli/embedded_portal.h"
#include "platform/platform.h"

namespace qx::cli {

const CommandList& commands() {
  // The list is never destroyed, so references from commands() and pointers from findCommand stay
  // valid up to process exit.
  static const CommandList* list = [] {
    auto* all = new CommandList();
    for (auto registerGroup :
         {registerStatusCommands, registerGamesCommands, registerDownloadCommands,
          registerInstallCommands, registerPersonalCommands})
      registerGroup(*all);
    return all;
  }();
  return *list;
}

const Command* findCommand(const std::string& name) {
  const auto& list = commands();
  auto it =
      std::find_if(list.begin(), list.end(), [&](const Command& c) { return c.name == name; });
  // With duplicate names, the command registered first is found.
  return it == list.end() ? nullptr : &*it;
}

ExitCode runCommand(const Command& command, Context& context) {
  // When ensurePortal fails, the command does not run and kFailure is returned.
  if (command.usesPortal && !ensurePortal(platform().portal.base, context.err)) return kFailure;
  return command.run(context);
}

}  // namespace qx::cli
