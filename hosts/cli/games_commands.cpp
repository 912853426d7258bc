// kestrix games, updates, ignore, unignore and upgrade: the installed games as the my-games
// screen groups them, the upgrades the portal offers, the ignore list, and queueing upgrades.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <vector>

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/app_wrap_engine.h"
#include "apps/download_engine.h"
#include "apps/game_groups.h"
#include "apps/update_engine.h"
#include "apps/update_ignore_manager.h"
#include "core/dispatch_queue.h"
#include "hosts/cli/command.h"
#include "hosts/cli/install_wait.h"
#include "hosts/cli/wait.h"

using namespace std::chrono_literals;

namespace qx::cli {
namespace {

std::vector<QXDownloadRecordPtr> offers() {
  return QXUpdateEngine::updateEngine().loadUpdateList();
}

// Builds a list of the game's flags; for example, the forum and detail bits give "forum,detail",
// and no bits gives "-".
std::string flagNames(const QXAppRecordWrap& game) {
  std::string names;
  const std::pair<std::uint32_t, const char*> bits[] = {{QXAppRecordWrap::kHasForum, "forum"},
                                                        {QXAppRecordWrap::kHasStrategy, "strategy"},
                                                        {QXAppRecordWrap::kHasDetail, "detail"}};
  for (const auto& [bit, name] : bits) {
    if (game.hasFlag(bit)) names += (names.empty() ? "" : ",") + std::string(name);
  }
  return names.empty() ? "-" : names;
}

// Reloads the registry, which makes the core classify every application and then ask the portal
// for the flags of the games found; returns once those flags are settled.
bool classifyInstalled() {
  auto engine = QXAppMgrCore::appWrapEngine();
  // The pass counter is read before the reload, so the wait below only ends on a flag pass
  // completed after it, or when the engine holds no game IDs. It returns false if the reload fails
  // or 60 seconds pass.
  const std::uint64_t settled = engine->flagPassesSettled();
  if (!reloadRegistry()) return false;
  return waitUntil(
      [&] { return engine->flagPassesSettled() > settled || engine->getGameIDs().empty(); }, 60s);
}

ExitCode games(Context& context) {
  // --all is accepted only as the sole argument; any other argument is a usage error.
  const bool together = context.args.size() == 1 && context.args[0] == "--all";
  if (!context.args.empty() && !together) {
    context.err << "kestrix games: takes no arguments but --all\n";
    return kUsage;
  }
  if (!classifyInstalled()) {
    context.err << "kestrix games: the device or the portal did not answer in time\n";
    return kFailure;
  }
  const auto groups = loadAllAppList(QXAppMgrCore::appBrowserEngine().getAppsList(),
                                     *QXAppMgrCore::appWrapEngine(), !together);
  for (const auto& group : groups) {
    context.out << group->cateName() << "\n";
    for (const auto& game : group->getSortListWithCreateDate()) {
      const QXAppRecord& app = *game->appRecord;
      context.out << "  " << game->identifier().value_or("") << "  " << app.appName.value_or("")
                  << "  " << app.versionString.value_or("") << "  " << flagNames(*game) << "\n";
    }
  }
  return kSuccess;
}

ExitCode updates(Context& context) {
  if (!context.args.empty()) {
    context.err << "kestrix updates: takes no arguments\n";
    return kUsage;
  }
  auto& ignored = QXUpdateIgnoreManager::sharedInstance();
  // offers() calls loadUpdateList again on each use, and the ignore mark is only shown, not used
  // to filter.
  for (const auto& record : offers()) {
    const std::string identifier = record->identifier.get().value_or("");
    context.out << identifier << "  " << record->versionString.get().value_or("") << "  "
                << record->contentLenth.load() << " bytes"
                << (ignored.isInlist(identifier) ? "  (ignored)" : "") << "\n";
  }
  return kSuccess;
}

ExitCode changeIgnored(Context& context, const char* name, bool ignore) {
  // Exactly one argument is required, and it must not be empty.
  if (context.args.size() != 1 || context.args[0].empty()) {
    context.err << "kestrix " << name << ": needs one bundle identifier\n";
    return kUsage;
  }
  auto& ignored = QXUpdateIgnoreManager::sharedInstance();
  // Adds the identifier to the ignore list or removes it, depending on which command called this.
  ignore ? ignored.addApp(context.args[0]) : ignored.removeApp(context.args[0]);
  return kSuccess;
}

// Queues the chosen offers and waits until each download finished or failed.
ExitCode upgrade(Context& context) {
  if (context.args.size() != 1) {
    context.err << "kestrix upgrade: needs a bundle identifier or --all\n";
    return kUsage;
  }
  const bool all = context.args[0] == "--all";
  auto& ignored = QXUpdateIgnoreManager::sharedInstance();
  std::vector<QXDownloadRecordPtr> chosen;
  for (const auto& record : offers()) {
    const std::string identifier = record->identifier.get().value_or("");
    // With --all, every offer not on the ignore list is chosen; a named identifier must match
    // exactly and is chosen even if it is ignored.
    if (all ? !ignored.isInlist(identifier) : identifier == context.args[0])
      chosen.push_back(record);
  }
  if (chosen.empty()) {
    context.err << "kestrix upgrade: no upgrade is offered for "
                << (all ? "any application" : context.args[0]) << "\n";
    // Nothing to upgrade under --all is not an error; a named identifier with no offer is.
    return all ? kSuccess : kFailure;
  }
  auto& downloads = QXAppMgrCore::downloadEngine();
  // Every chosen record is queued before the wait starts, so all of them run under the one wait
  // below.
  for (const auto& record : chosen) downloads.addWithDownloadRecord(record);
  // Paused or cancelled by another command, or by Ctrl-C here, ends the wait too.
  auto ended = [](const QXDownloadRecordPtr& r) {
    const auto state = r->dowloadState.load();
    return state == QXDownloadStateFinished || state == QXDownloadStateFailed ||
           state == QXDownloadStatePaused || state == QXDownloadStateCancelled;
  };
  // The wait ends on Ctrl-C, on every record reaching an end state, or after 24 hours.
  waitUntil(
      [&] { return context.interrupted() || std::all_of(chosen.begin(), chosen.end(), ended); },
      24h);
  // If the wait ended with records still unfinished (Ctrl-C or the time limit), they are paused so
  // that none keeps running after the command returns.
  if (!std::all_of(chosen.begin(), chosen.end(), ended)) downloads.pauseDownloadBatch(chosen, {});
  bool allFinished = true;
  for (const auto& record : chosen) {
    const auto state = record->dowloadState.load();
    const bool finished = state == QXDownloadStateFinished;
    allFinished = allFinished && finished;
    (finished ? context.out : context.err)
        << record->identifier.get().value_or("") << " " << record->versionString.get().value_or("")
        << (finished                         ? " downloaded"
            : state == QXDownloadStateFailed ? " failed"
                                             : " paused")
        << "\n";
  }
  // Any record that did not finish, whether paused, cancelled or failed, makes the exit a failure.
  return allFinished ? kSuccess : kFailure;
}

}  // namespace

// Each entry gives a name, its argument form, a one-line summary, longer help, a flag and the
// handler.
void registerGamesCommands(CommandList& list) {
  list.push_back(
      {"games", "[--all]", "list the installed games by category, with their portal pages",
       "Reloads the installed applications, classifies them through the category database, the\n"
       "cache and the portal, and prints the games grouped by category (--all: one group\n"
       "\"全部游戏\"), newest first, with the pages the portal has for each (forum, strategy,\n"
       "detail).",
       true, games});
  list.push_back({"updates", "", "list the upgrades the portal offers for installed applications",
                  "Asks the portal at most once in 20 minutes; ignored upgrades are marked.", true,
                  updates});
  // ignore and unignore share changeIgnored; the lambdas pass the command name for its messages
  // and the direction of the change.
  list.push_back({"ignore", "BUNDLE_ID", "ignore the upgrades of an application", "", false,
                  [](Context& c) { return changeIgnored(c, "ignore", true); }});
  list.push_back({"unignore", "BUNDLE_ID", "stop ignoring the upgrades of an application", "",
                  false, [](Context& c) { return changeIgnored(c, "unignore", false); }});
  list.push_back(
      {"upgrade", "BUNDLE_ID|--all", "download the offered upgrade (--all: every one not ignored)",
       "Queues the upgrade downloads and waits until they end; status 1 when one failed.", true,
       upgrade});
}

}  // namespace qx::cli
