#include "hosts/cli/command.h"

namespace qx::cli {

const CommandList& commands() {
  static const CommandList* list = [] {
    auto* all = new CommandList();
    for (auto registerGroup : {registerStatusCommands, registerGamesCommands,
                               registerDownloadCommands, registerInstallCommands})
      registerGroup(*all);
    return all;
  }();
  return *list;
}

}  // namespace qx::cli
