// kestrix games, updates, ignore, unignore and upgrade: the installed games as the my-games
// screen groups them, the upgrades the portal offers, the ignore list, and queueing upgrades.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <ostream>
#include <vector>

#include "apps/app_mgr_core.h"
#include "apps/app_wrap_engine.h"
#include "apps/download_engine.h"
#include "apps/update_engine.h"
#include "apps/update_ignore_manager.h"
#include "core/dispatch_queue.h"
#include "core/zanbo_util.h"
#include "hosts/cli/command.h"
#include "net/http/http_request.h"
#include "net/http/http_request_queue.h"
#include "platform/platform.h"

using namespace std::chrono_literals;

namespace qx::cli {
namespace {

// Runs the blocking work on a background queue while the main queue keeps running.
template <class T>
T inBackground(Context& context, std::function<T()> work) {
  T result{};
  std::atomic<bool> done{false};
  globalQueue(QueuePriority::Default).async([&] {
    result = work();
    done = true;
  });
  context.loop.runUntil([&] { return done.load(); }, 24h);
  return result;
}

std::vector<QXDownloadRecordPtr> offers(Context& context) {
  return inBackground<std::vector<QXDownloadRecordPtr>>(context,
                                                        [] { return QXUpdateEngine::updateEngine().loadUpdateList(); });
}

std::string flagNames(std::uint32_t flags) {
  std::string names;
  const std::pair<std::uint32_t, const char*> bits[] = {{1, "forum"}, {2, "strategy"}, {4, "detail"}};
  for (const auto& [bit, name] : bits) {
    if (flags & bit) names += (names.empty() ? "" : ",") + std::string(name);
  }
  return names.empty() ? "-" : names;
}

std::string nameOf(const Value& info) {
  for (const char* key : {"CFBundleDisplayName", "CFBundleName", "CFBundleExecutable"}) {
    if (!info[key].asString().empty()) return info[key].asString();
  }
  return "unknown";
}

ExitCode games(Context& context) {
  const bool together = context.args.size() == 1 && context.args[0] == "--all";
  if (!context.args.empty() && !together) {
    context.err << "kestrix games: takes no arguments but --all\n";
    return kUsage;
  }
  auto engine = QXAppMgrCore::appWrapEngine();
  std::vector<Value> installed;
  if (auto installer = platform().installer) installed = installer->browse();
  std::erase_if(installed, [](const Value& info) { return QXZanboUtil::isSelfApp(info["CFBundleIdentifier"].asString()); });
  inBackground<bool>(context, [&] {
    for (const Value& info : installed) engine->reloadAppCate(info["CFBundleIdentifier"].asString());
    QXAppWrapEngine::reloadAppTypes();
    return true;
  });
  context.loop.runUntil([] { return HttpRequest::sharedQueue()->requestsCount() == 0; }, 30s);

  // Groups by category id (numeric order), games by identifier, so the listing is stable.
  std::map<std::int64_t, std::pair<std::string, std::map<std::string, std::string>>> groups;
  for (const Value& info : installed) {
    auto record = engine->getCateRecord(info["CFBundleIdentifier"].asString());
    if (!record || record->cateID.empty()) continue;
    auto& group = groups[together ? -1 : std::atoll(record->cateID.c_str())];
    group.first = together ? "全部游戏" : record->cateName;
    group.second[record->identifier] = nameOf(info) + "  " + info["CFBundleShortVersionString"].asString() + "  " +
                                       flagNames(engine->getHasTypesWithGameID(record->appID).value_or(0));
  }
  for (const auto& [id, group] : groups) {
    context.out << group.first << "\n";
    for (const auto& [identifier, line] : group.second) context.out << "  " << identifier << "  " << line << "\n";
  }
  return kSuccess;
}

ExitCode updates(Context& context) {
  if (!context.args.empty()) {
    context.err << "kestrix updates: takes no arguments\n";
    return kUsage;
  }
  auto& ignored = QXUpdateIgnoreManager::sharedInstance();
  for (const auto& record : offers(context)) {
    const std::string identifier = record->identifier.get().value_or("");
    context.out << identifier << "  " << record->versionString.get().value_or("") << "  "
                << record->contentLenth.load() << " bytes" << (ignored.isInlist(identifier) ? "  (ignored)" : "")
                << "\n";
  }
  return kSuccess;
}

ExitCode changeIgnored(Context& context, const char* name, bool ignore) {
  if (context.args.size() != 1 || context.args[0].empty()) {
    context.err << "kestrix " << name << ": needs one bundle identifier\n";
    return kUsage;
  }
  auto& ignored = QXUpdateIgnoreManager::sharedInstance();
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
  for (const auto& record : offers(context)) {
    const std::string identifier = record->identifier.get().value_or("");
    if (all ? !ignored.isInlist(identifier) : identifier == context.args[0]) chosen.push_back(record);
  }
  if (chosen.empty()) {
    context.err << "kestrix upgrade: no upgrade is offered for " << (all ? "any application" : context.args[0]) << "\n";
    return all ? kSuccess : kFailure;
  }
  auto& downloads = QXAppMgrCore::downloadEngine();
  for (const auto& record : chosen) downloads.addWithDownloadRecord(record);
  auto ended = [](const QXDownloadRecordPtr& r) {
    return r->dowloadState == QXDownloadStateFinished || r->dowloadState == QXDownloadStateFailed;
  };
  context.loop.runUntil([&] { return std::all_of(chosen.begin(), chosen.end(), ended); }, 24h);
  bool allFinished = true;
  for (const auto& record : chosen) {
    const bool finished = record->dowloadState == QXDownloadStateFinished;
    allFinished = allFinished && finished;
    (finished ? context.out : context.err) << record->identifier.get().value_or("") << " "
                                           << record->versionString.get().value_or("")
                                           << (finished ? " downloaded" : " failed") << "\n";
  }
  return allFinished ? kSuccess : kFailure;
}

}  // namespace

void registerGamesCommands(CommandList& list) {
  list.push_back({"games", "[--all]", "list the installed games by category, with their portal pages",
                  "Classifies the installed applications through the category database, the cache and the\n"
                  "portal, and prints the games grouped by category (--all: one group) with the pages the\n"
                  "portal has for each (forum, strategy, detail).",
                  true, games});
  list.push_back({"updates", "", "list the upgrades the portal offers for installed applications",
                  "Asks the portal at most once in 20 minutes; ignored upgrades are marked.", true, updates});
  list.push_back({"ignore", "BUNDLE_ID", "ignore the upgrades of an application", "",
                  false, [](Context& c) { return changeIgnored(c, "ignore", true); }});
  list.push_back({"unignore", "BUNDLE_ID", "stop ignoring the upgrades of an application", "",
                  false, [](Context& c) { return changeIgnored(c, "unignore", false); }});
  list.push_back({"upgrade", "BUNDLE_ID|--all", "download the offered upgrade (--all: every one not ignored)",
                  "Queues the upgrade downloads and waits until they end; status 1 when one failed.", true,
                  upgrade});
}

}  // namespace qx::cli
