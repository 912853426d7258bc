// download, downloads, pause, resume, cancel: the download manager on the command line. They act
// on the owner's live engine, whichever terminal they were typed in.
#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "apps/install_pkg_engine.h"
#include "base/value_json.h"
#include "client/global_notifier.h"
#include "hosts/cli/command.h"
#include "hosts/cli/download_progress.h"
#include "hosts/cli/install_wait.h"
#include "hosts/cli/wait.h"
#include "net/http/http_request.h"
#include "platform/platform.h"

namespace qx::cli {
namespace {

QXDownloadEngine& engine() { return QXAppMgrCore::downloadEngine(); }

// Follows the download and then, as the core installs a finished package by itself, waits for
// the installation (status 1 when the device refused the package). A download paused or
// cancelled meanwhile ends the command without an installation. The waiter is registered
// before the download can finish, so the installation's end is never missed.
ExitCode followAndInstall(Context& context, const QXDownloadRecordPtr& record,
                          InstallWaiter& installed) {
  const ExitCode downloaded = followDownloads(context, {record});
  if (downloaded != kSuccess || record->dowloadState != QXDownloadStateFinished) return downloaded;
  const ExitCode code = installed.wait(context);
  if (code == kSuccess) context.out << "installed " << *record->gameID.get() << "\n";
  return code;
}

// Runs the work on the engine task queue and returns its result. A download finishes there,
// handing its package to installation, so the work sees a game either downloading or queued
// for installation, never between the two.
template <class T>
T onEngineQueue(std::function<T()> work) {
  struct Outcome {
    T result{};
    std::atomic<bool> done{false};
  };
  auto outcome = std::make_shared<Outcome>();
  QXDownloadEngine::engineTaskQueue().background([outcome, work = std::move(work)] {
    outcome->result = work();
    outcome->done = true;
  });
  waitUntil([&] { return outcome->done.load(); }, std::chrono::hours(24 * 365));
  return outcome->result;
}

// What a download command follows: the game's running download or queued installation when
// another command already asked for it (one transfer, one package), else the new download.
struct Followed {
  QXDownloadRecordPtr record;
  bool installing = false;
};

Followed startOrJoin(const QXDownloadRecordPtr& record) {
  return onEngineQueue<Followed>([record]() -> Followed {
    const auto gameID = record->gameID.get();
    if (auto queued = QXAppMgrCore::installPkgEngine().getInstallingRecordWithGameID(gameID))
      return {queued, true};
    auto listed = engine().getDownloadRecordWithGameID(gameID);
    if (listed && listed->isRequesting()) return {listed, false};
    // A game in the list (paused or failed) continues from its partial file.
    if (listed) {
      record->tempLenth = listed->tempLenth.load();
      if (record->contentLenth == 0) record->contentLenth = listed->contentLenth.load();
    }
    engine().addWithDownloadRecord(record);
    return {record, false};
  });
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

// What is wrong with the game's details, if anything: the package's identity and address must be
// text, the other fields text or numbers where given.
std::optional<std::string> detailsFault(const Value& game) {
  if (!game.isMap()) return "the answer is no JSON object";
  for (const char* key : {"bundle_id", "url"}) {
    if (game[key].asString().empty()) return std::string("\"") + key + "\" is missing or not text";
  }
  for (const char* key : {"version", "name", "icon"}) {
    if (!game[key].isNull() && !game[key].isString())
      return std::string("\"") + key + "\" is not text";
  }
  const Value& size = game["size"];
  if (!size.isNull() && (!size.isNumber() || size.asReal() < 0))
    return "\"size\" is not a number of bytes";
  const Value& id = game["game_id"];
  if (!id.isNull() && !id.isNumber() && !id.isString()) return "\"game_id\" is not a game id";
  return std::nullopt;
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
  auto game = readJson(request->responseString());
  if (!game)
    return Status::error(url + " did not answer the game's details: " + game.status().message());
  if (auto fault = detailsFault(*game))
    return Status::error(url + " did not answer the game's details: " + *fault);
  auto record = std::make_shared<QXDownloadRecord>();
  const Value& g = *game;
  record->identifier.set(g["bundle_id"].stringValue());
  record->versionString.set(g["version"].stringValue());
  record->gameID.set(
      QXDownloadRecord::createGameID(record->identifier.get(), record->versionString.get()));
  record->serverGameID.set(g["game_id"].isString() ? g["game_id"].asString()
                                                   : std::to_string(g["game_id"].asInt()));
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
  const std::string gameID = *record->gameID.get();
  QXGlobalNotifier::startNotifier();
  InstallWaiter installed(gameID);
  const Followed followed = startOrJoin(record);
  if (followed.installing) {
    context.out << "already downloaded " << gameID << "; waiting for its installation\n";
    const ExitCode code = installed.wait(context);
    if (code == kSuccess) context.out << "installed " << gameID << "\n";
    return code;
  }
  context.out << (followed.record == record ? "queued " : "already downloading ") << gameID
              << " -> " << followed.record->downloadPath.get().value_or("") << "\n";
  return followAndInstall(context, followed.record, installed);
}

ExitCode resume(Context& context) {
  if (context.args.size() != 1) return kUsage;
  auto record = engine().getDownloadRecordWithGameID(context.args[0]);
  if (!record) {
    context.err << "kestrix resume: no download " << context.args[0]
                << " (see kestrix downloads)\n";
    return kFailure;
  }
  QXGlobalNotifier::startNotifier();
  InstallWaiter installed(context.args[0]);
  engine().resumeWithDownloadRecord(record);
  return followAndInstall(context, record, installed);
}

ExitCode listDownloads(Context& context) {
  if (!context.args.empty()) return kUsage;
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

ExitCode pause(Context& context) {
  if (context.args.size() != 1) return kUsage;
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
  auto record = engine().getDownloadRecordWithGameID(context.args[0]);
  if (!record) {
    context.err << "kestrix cancel: no download " << context.args[0] << "\n";
    return kFailure;
  }
  engine().cancelWithGameID(context.args[0]);
  QXDownloadEngine::removePartialFile(*record);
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
       "package is installed on the device at once; exits with 1 when the device refuses it.\n"
       "A game already downloading or installing is followed, not fetched again.",
       true, download});
  list.push_back(
      {"downloads", "", "list the download queue: state, bytes, total and speed",
       "States: queued, downloading, paused, failed. After a restart every download is paused.",
       false, listDownloads});
  list.push_back({"pause", "GAMEID", "pause a download (GAMEID is bundle identifier _ version)",
                  "A kestrix download or resume that follows it ends.", false, pause});
  list.push_back({"resume", "GAMEID", "resume a download from its partial file, in the foreground",
                  "Shows the progress like download and installs the package; Ctrl-C pauses again.",
                  true, resume});
  list.push_back(
      {"cancel", "GAMEID", "remove a download from the queue and delete its partial file",
       "A kestrix download or resume that follows it ends. Only a file inside the download\n"
       "directory is deleted.",
       false, cancel});
}

}  // namespace qx::cli
