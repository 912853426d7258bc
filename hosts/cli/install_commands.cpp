// kestrix install, uninstall, apps, open and history: the install engine, the registry and the
// play history from the command line. Installations and removals run on a global queue, as in
// the client; the command runs the main queue while it waits.
#include <filesystem>
#include <map>
#include <ostream>
#include <system_error>

#include "apps/app_browser_engine.h"
#include "apps/app_file_size_manager.h"
#include "apps/app_history_manager.h"
#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/install_pkg_engine.h"
#include "client/global_notifier.h"
#include "core/dispatch_queue.h"
#include "hosts/cli/command.h"
#include "hosts/cli/install_wait.h"
#include "hosts/cli/wait.h"
#include "net/zanbo_util.h"

namespace qx::cli {
namespace {

namespace fs = std::filesystem;

// Accepts exactly one nonempty argument; otherwise it writes the usage message to err and returns
// false, so the caller returns kUsage.
bool oneArgument(Context& context, const char* command) {
  if (context.args.size() == 1 && !context.args[0].empty()) return true;
  context.err << "kestrix " << command << ": takes exactly one argument\n";
  return false;
}

// A package file given on the command line, under a gameID of its own.
QXDownloadRecordPtr recordForFile(const fs::path& file) {
  // The gameID is the "file:" prefix plus the normalised path, so "./a/../b.ipa" and "b.ipa" typed
  // in one directory map to the same gameID. The file's stem becomes the display name.
  auto record = std::make_shared<QXDownloadRecord>();
  const fs::path path = file.lexically_normal();
  record->gameID.set("file:" + path.string());
  record->displayName.set(path.stem().string());
  record->downloadPath.set(path.string());
  return record;
}

// A downloaded package: from the package list, else a finished download of the download list.
QXDownloadRecordPtr recordForGameID(const std::string& gameID) {
  // The install engine's package list is tried first. A download record is returned only when its
  // downloadPath is an existing regular file, so an unfinished or deleted download gives null.
  if (auto record = QXAppMgrCore::installPkgEngine().getPkgRecordWithGameID(gameID)) return record;
  auto record = QXAppMgrCore::downloadEngine().getDownloadRecordWithGameID(gameID);
  auto path = record ? record->downloadPath.get() : std::nullopt;
  return path && fs::is_regular_file(*path) ? record : nullptr;
}

ExitCode install(Context& context) {
  if (!oneArgument(context, "install")) return kUsage;
  const std::string& target = context.args[0];
  // A relative target resolves against the command's directory; an absolute target replaces it, as
  // path operator/ does.
  const fs::path file = context.cwd / target;  // a path typed in the command's own directory
  // A name ending in .ipa is always treated as a file, so a missing .ipa reports "no package file"
  // instead of being looked up as a gameID.
  const bool isFile = target.ends_with(".ipa") || fs::is_regular_file(file);
  if (isFile && !fs::is_regular_file(file)) {
    context.err << "kestrix install: no package file at " << target << "\n";
    return kFailure;
  }
  auto record = isFile ? recordForFile(file) : recordForGameID(target);
  if (!record) {
    context.err << "kestrix install: no downloaded package for " << target
                << " (kestrix download fetches it)\n";
    return kFailure;
  }
  QXGlobalNotifier::startNotifier();
  // The waiter registers before the installation is queued, so a quickly reported completion is
  // not missed.
  InstallWaiter waiter(*record->gameID.get());
  qx::globalQueue(qx::QueuePriority::Default).async([record] {
    QXAppMgrCore::installPkgEngine().installInQueue(record, true);
  });
  const ExitCode code = waiter.wait(context);
  // The gameID is read back from the record; for a file it is the "file:" form.
  if (code == kSuccess) context.out << "installed " << *record->gameID.get() << "\n";
  return code;
}

ExitCode uninstall(Context& context) {
  if (!oneArgument(context, "uninstall")) return kUsage;
  const std::string identifier = context.args[0];
  struct Observer final : QXInstallDelegate {
    explicit Observer(std::string id) : identifier(std::move(id)) {}
    void unInstallComplete(const std::string& id) override {
      // Sticky: once removal of this identifier is reported, later reports for other identifiers
      // cannot clear it.
      accepted = accepted || id == identifier;
    }
    const std::string identifier;
    std::atomic<bool> accepted{false};
  };
  auto observer = std::make_shared<Observer>(identifier);
  // Set on the queue after unInstallInQueue returns. It is shared so that the task can outlive
  // this frame if the wait times out.
  auto done = std::make_shared<std::atomic<bool>>(false);
  QXAppMgrCore::sharedInstance().registerDelegate(observer, QXEngineTypeInstall);
  qx::globalQueue(qx::QueuePriority::Default).async([identifier, done] {
    QXAppMgrCore::installPkgEngine().unInstallInQueue(identifier);
    *done = true;
  });
  waitUntil(
      [&] {
        // The wait ends when removal was reported, or when the queued call has returned and the
        // engine no longer lists the identifier in its uninstall queue. That second case ends
        // without a report and counts as a failure below.
        return observer->accepted ||
               (*done &&
                !QXAppMgrCore::installPkgEngine().isInUnstallQueueWithIdentifier(identifier));
      },
      kInstallTimeout);
  // Removed before accepted is read; a time-out also falls through to the failure message.
  QXAppMgrCore::sharedInstance().removeDelegate(observer.get(), QXEngineTypeInstall);
  if (!observer->accepted) {
    context.err << "kestrix uninstall: the device removed nothing under " << identifier << "\n";
    return kFailure;
  }
  context.out << "uninstalled " << identifier << "\n";
  return kSuccess;
}

// Bytes of the files under the directory; 0 when it cannot be read.
std::uint64_t directorySize(const std::optional<std::string>& directory) {
  std::uint64_t total = 0;
  // One error_code is shared, so any failure while iterating or inspecting an entry ends the walk.
  std::error_code error;
  if (!directory) return 0;
  for (fs::recursive_directory_iterator it(*directory, error), end; !error && it != end;
       it.increment(error))
    if (it->is_regular_file(error)) total += it->file_size(error);
  return total;
}

ExitCode apps(Context& context) {
  if (!context.args.empty()) {
    context.err << "kestrix apps: takes no arguments\n";
    return kUsage;
  }
  // Listing waits for a fresh registry reload; a time-out fails the command before anything is
  // printed.
  if (!reloadRegistry()) {
    context.err << "kestrix apps: the device did not answer\n";
    return kFailure;
  }
  auto& sizes = QXAppFileSizeManager::sharedAppFileSizeManager();
  for (const std::string& identifier : QXAppMgrCore::appBrowserEngine().getAllIdentifiers()) {
    auto record = QXAppBrowserEngine::createAppRecordWithIdentifier(identifier);
    if (!record) continue;
    std::uint64_t size = sizes.getAppSize(identifier);
    // When the size manager reports 0, the size falls back to summing the files under the app's
    // path.
    if (size == 0) size = directorySize(record->path);
    context.out << identifier << "\t" << record->appName.value_or("") << "\t"
                << record->versionString.value_or("") << "\t" << size << "\n";
  }
  return kSuccess;
}

ExitCode open(Context& context) {
  if (!oneArgument(context, "open")) return kUsage;
  if (!reloadRegistry()) {
    context.err << "kestrix open: the device did not answer\n";
    return kFailure;
  }
  // Answered on the main queue while this thread waits.
  enum { kUnknown, kOpened, kNotOpened };
  // Shared with the callback, so an answer that arrives after the one-minute wait still writes to
  // live memory.
  auto opened = std::make_shared<std::atomic<int>>(kUnknown);
  QXZanboUtil::openApp(context.args[0],
                       [opened](bool result) { *opened = result ? kOpened : kNotOpened; });
  waitUntil([&] { return opened->load() != kUnknown; }, std::chrono::minutes(1));
  drainQueues();
  // A time-out leaves kUnknown, which also counts as not opened.
  if (opened->load() != kOpened) {
    context.err << "kestrix open: " << context.args[0] << " cannot be opened\n";
    return kFailure;
  }
  context.out << "opened " << context.args[0] << "\n";
  return kSuccess;
}

ExitCode history(Context& context) {
  if (!context.args.empty()) {
    context.err << "kestrix history: takes no arguments\n";
    return kUsage;
  }
  for (const std::string& identifier : QXAppHistoryManager::sharedInstance().getList())
    context.out << identifier << "\n";
  return kSuccess;
}

}  // namespace

void registerInstallCommands(CommandList& list) {
  // Each entry gives the name, the argument syntax, a summary, the help text, a flag and the
  // handler.
  list.push_back(
      {"install", "GAMEID|FILE.ipa",
       "install a downloaded package or a package file and wait for it",
       "GAMEID names a package that kestrix download fetched (identifier_version); a path to an\n"
       ".ipa file installs that file. Exits with status 1 when the device refuses the package.",
       false, install});
  list.push_back({"uninstall", "BUNDLEID", "remove an installed application",
                  "Exits with status 1 when nothing removable is installed under the identifier.",
                  false, uninstall});
  list.push_back(
      {"apps", "", "list the installed applications",
       "One line per application: bundle identifier, name, version and size in bytes, separated\n"
       "by tabs.",
       false, apps});
  list.push_back(
      {"open", "BUNDLEID", "open an installed application through its URL scheme",
       "Exits with status 1 when it cannot be opened. Opened games join the play history.", false,
       open});
  list.push_back({"history", "", "list the games last opened, newest first", "", false, history});
}

}  // namespace qx::cli
