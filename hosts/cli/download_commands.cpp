// download, downloads, pause, resume, cancel: the download manager on the command line. Every
// command first reads the queue file back (its downloads come back paused, as after any restart).
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "base/value_json.h"
#include "client/global_notifier.h"
#include "hosts/cli/command.h"
#include "hosts/cli/download_control.h"
#include "hosts/cli/download_progress.h"
#include "hosts/cli/download_queue.h"
#include "hosts/cli/install_wait.h"
#include "net/http/http_request.h"
#include "platform/platform.h"

namespace qx::cli {
namespace {

QXDownloadEngine& engine() { return QXAppMgrCore::downloadEngine(); }

// Follows the download and then, as the core installs a finished package by itself, waits for
// the installation (status 1 when the device refused the package). A download paused or
// cancelled meanwhile ends the command without an installation.
ExitCode followAndInstall(Context& context, const QXDownloadRecordPtr& record) {
  QXGlobalNotifier::startNotifier();
  InstallWaiter installed(*record->gameID.get());
  const ExitCode downloaded = followDownloads(context, {record});
  if (downloaded != kSuccess || record->dowloadState != QXDownloadStateFinished) return downloaded;
  const ExitCode code = installed.wait(context);
  if (code == kSuccess) context.out << "installed " << *record->gameID.get() << "\n";
  return code;
}

// --name VALUE pairs after the command; nullopt when an option is unknown or lacks its value.
std::optional<std::map<std::string, std::string>> options(
    const std::vector<std::string>& args, std::initializer_list<const char*> known) {
  std::map<std::string, std::string> values;
  for (size_t i = 0; i < args.size(); i += 2) {
    bool isKnown =
        std::any_of(known.begin(), known.end(), [&](const char* k) { return args[i] == k; });
    if (!isKnown || i + 1 >= args.size()) return std::nullopt;
    values[args[i].substr(2)] = args[i + 1];
  }
  return values;
}

// The game's details from the portal ("/data/game.json?gid=ID").
Result<QXDownloadRecordPtr> recordOfPortalGame(const std::string& gameId) {
  std::string url = platform().portal.base + "/data/game.json?gid=" + gameId;
  auto request = HttpRequest::create(url);
  request->startSynchronous();
  if (auto error = request->error()) return Status::error(url + ": " + error->description);
  if (request->responseStatusCode() != 200)
    return Status::error("the portal knows no game " + gameId + " (status " +
                         std::to_string(request->responseStatusCode()) + ")");
  auto game = parseJson(request->responseString());
  if (!game || !game->isMap() || !game->find("url") || !game->find("bundle_id"))
    return Status::error(url + " did not answer the game's details");
  auto record = std::make_shared<QXDownloadRecord>();
  const Value& g = *game;
  record->identifier.set(g["bundle_id"].stringValue());
  record->versionString.set(g["version"].stringValue());
  record->gameID.set(
      QXDownloadRecord::createGameID(record->identifier.get(), record->versionString.get()));
  record->serverGameID.set(std::to_string(g["game_id"].asInt()));
  record->displayName.set(g["name"].stringValue());
  record->url.set(g["url"].stringValue());
  record->iconUrl.set(g["icon"].stringValue());
  record->contentLenth = static_cast<std::uint64_t>(g["size"].asInt());
  return record;
}

QXDownloadRecordPtr recordOfUrl(const std::map<std::string, std::string>& values) {
  auto record = std::make_shared<QXDownloadRecord>();
  record->identifier.set(values.at("identifier"));
  record->versionString.set(values.at("version"));
  record->gameID.set(QXDownloadRecord::createGameID(values.at("identifier"), values.at("version")));
  record->url.set(values.at("url"));
  record->displayName.set(values.count("name") ? values.at("name") : values.at("identifier"));
  return record;
}

ExitCode download(Context& context) {
  QXDownloadRecordPtr record;
  if (context.args.size() == 1 && !context.args[0].starts_with("-")) {
    auto resolved = recordOfPortalGame(context.args[0]);
    if (!resolved) {
      context.err << "kestrix download: " << resolved.status().message() << "\n";
      return kFailure;
    }
    record = *resolved;
  } else {
    auto values = options(context.args, {"--url", "--identifier", "--version", "--name"});
    if (!values || !values->count("url") || !values->count("identifier") ||
        !values->count("version")) {
      context.err << "kestrix download: give a portal game id, or --url URL --identifier BUNDLE_ID "
                     "--version VERSION\n";
      return kUsage;
    }
    record = recordOfUrl(*values);
  }
  loadDownloadQueue(context.loop);
  std::string gameID = *record->gameID.get();
  // A game already in the list (paused or failed) continues from its partial file.
  if (auto listed = engine().getDownloadRecordWithGameID(gameID)) {
    record->tempLenth = listed->tempLenth.load();
    if (record->contentLenth == 0) record->contentLenth = listed->contentLenth.load();
  }
  engine().addWithDownloadRecord(record);
  context.out << "queued " << gameID << " -> " << record->downloadPath.get().value_or("") << "\n";
  return followAndInstall(context, record);
}

ExitCode resume(Context& context) {
  if (context.args.size() != 1) return kUsage;
  loadDownloadQueue(context.loop);
  auto record = engine().getDownloadRecordWithGameID(context.args[0]);
  if (!record) {
    context.err << "kestrix resume: no download " << context.args[0]
                << " (see kestrix downloads)\n";
    return kFailure;
  }
  engine().resumeWithDownloadRecord(record);
  return followAndInstall(context, record);
}

ExitCode listDownloads(Context& context) {
  if (!context.args.empty()) return kUsage;
  loadDownloadQueue(context.loop);
  auto records = engine().getDownloadList();
  if (records.empty()) context.out << "no downloads\n";
  for (const auto& record : records) {
    context.out << record->gameID.get().value_or("?") << "  " << downloadStateText(*record) << "  "
                << formatBytes(downloadedBytes(*record)) << " / "
                << formatBytes(record->contentLenth) << "  "
                << formatBytes(record->speed.load() << 10) << "/s  "
                << record->displayName.get().value_or("") << "\n";
  }
  return kSuccess;
}

// True (with the message written) when a foreground download process took the request.
bool handedToForeground(Context& context, const char* verb) {
  int pid = sendToForeground({verb, context.args[0]});
  if (pid == 0) return false;
  context.out << "asked the running download (process " << pid << ") to " << verb << " "
              << context.args[0] << "\n";
  return true;
}

ExitCode pause(Context& context) {
  if (context.args.size() != 1) return kUsage;
  if (handedToForeground(context, "pause")) return kSuccess;
  loadDownloadQueue(context.loop);
  if (!engine().isInDownloadQueueWithGameID(context.args[0])) {
    context.err << "kestrix pause: no download " << context.args[0] << "\n";
    return kFailure;
  }
  engine().pauseWithGameID(context.args[0]);
  context.out << "paused " << context.args[0] << "\n";
  return kSuccess;
}

// Like the download screens, a deleted download also loses its partial file.
ExitCode cancel(Context& context) {
  if (context.args.size() != 1) return kUsage;
  if (handedToForeground(context, "cancel")) return kSuccess;
  loadDownloadQueue(context.loop);
  auto record = engine().getDownloadRecordWithGameID(context.args[0]);
  if (!record) {
    context.err << "kestrix cancel: no download " << context.args[0] << "\n";
    return kFailure;
  }
  engine().cancelWithGameID(context.args[0]);
  std::error_code ignored;
  if (auto temp = record->tempPath.get()) std::filesystem::remove(*temp, ignored);
  context.out << "cancelled " << context.args[0] << "\n";
  return kSuccess;
}

}  // namespace

void registerDownloadCommands(CommandList& list) {
  list.push_back(
      {"download", "GAME_ID | --url URL --identifier BUNDLE_ID --version VERSION [--name NAME]",
       "download a game's package, showing its progress, and install it",
       "GAME_ID is the portal's game id (its details come from /data/game.json). The package\n"
       "goes to Documents/download/<gameID>/. Stays in the foreground with a progress line;\n"
       "Ctrl-C pauses the download (it stays in the queue file) and exits with 130. A finished\n"
       "package is installed on the device at once; exits with 1 when the device refuses it.",
       true, download});
  list.push_back(
      {"downloads", "", "list the download queue: state, bytes, total and speed",
       "States: queued, downloading, paused, failed. After a restart every download is paused.",
       false, listDownloads});
  list.push_back(
      {"pause", "GAMEID", "pause a download (GAMEID is bundle identifier _ version)",
       "When a kestrix download or resume of this home is running, it is asked to pause.", false,
       pause});
  list.push_back({"resume", "GAMEID", "resume a download from its partial file, in the foreground",
                  "Shows the progress like download and installs the package; Ctrl-C pauses again.",
                  true, resume});
  list.push_back(
      {"cancel", "GAMEID", "remove a download from the queue and delete its partial file",
       "When a kestrix download or resume of this home is running, it is asked to cancel.", false,
       cancel});
}

}  // namespace qx::cli
