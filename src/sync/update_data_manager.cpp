/*
 * Fetches three portal answers and acts on each one. Package information goes into the category
 * database and its date into the settings. A template offer and a changed splash answer each start
 * a resource download. A finished download either unpacks the templates or hands the image to
 * QXSplash. Every request, whether a plain GET or a download, shares one delegate. The same g_busy
 * counter counts the requests and the handlers they post to the low-priority queue, and isBusy
 * reads it.
 */
#include "sync/update_data_manager.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/value_json.h"
#include "core/dispatch_queue.h"
#include "core/util_file.h"
#include "core/util_zip.h"
#include "data/cate_record_dao.h"
#include "net/http/http_request.h"
#include "net/portal_url.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "sync/splash.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUpdateCateDateKey = "UpdateCateDate";
constexpr const char* kUpdateTypeKey = "UpdateType";
constexpr const char* kSplashPath = "/tpl/ios/tclient/evolution/other/splashupdate.html";
constexpr double kPackageInfoHours = 24;
// Applies to resource downloads only; the three portal GETs keep the request's own timeout.
constexpr double kResourceTimeOutSeconds = 20;

// Requests and handlers still running; counted so the command-line client can wait for them.
std::atomic<int> g_busy{0};

// Called exactly once for each increment: on a request's finish or failure, and after each
// low-queue handler.
void finishWork() { --g_busy; }

// Finished requests go to the class's dispatcher. A failed request only releases its busy count,
// so nothing is stored and the next activation asks again.
class SyncDelegate final : public qx::HttpRequestDelegate {
 public:
  void requestFinished(const qx::HttpRequestPtr& request) override {
    QXUpdateDataManager::requestFinished(request);
  }
  void requestFailed(const qx::HttpRequestPtr&) override { finishWork(); }
};

const std::shared_ptr<SyncDelegate>& delegate() {
  // A function-local static, so one delegate lives for the whole program and serves every request.
  static const auto instance = std::make_shared<SyncDelegate>();
  return instance;
}

void startGet(const std::string& url, int tag) {
  auto request = qx::HttpRequest::create(url);
  request->setTag(tag);
  request->setDelegate(delegate());
  // Counted before the start, so isBusy is already true when the request is still being set up.
  ++g_busy;
  request->startAsynchronous();
}

// Runs the handler on the low-priority global queue, counted as busy until it returns.
void onLowQueue(std::function<void()> handler) {
  // The increment happens before the caller's own finishWork, so the count never drops to zero
  // between a request and its handler.
  ++g_busy;
  qx::globalQueue(qx::QueuePriority::Low).async([handler = std::move(handler)] {
    handler();
    finishWork();
  });
}

// A non-empty JSON object, or nothing.
std::optional<qx::Map> parseAnswer(const std::string& answer) {
  auto value = qx::parseJson(answer);
  // A missing, malformed, non-object or empty answer is treated the same way, as no answer.
  if (!value || !value->isMap() || value->map().empty()) return std::nullopt;
  return value->map();
}

// Numbers as the portal sent them: integral ones without a fraction.
std::string numberText(const qx::Value& value) {
  if (value.isInt()) return std::to_string(value.asInt());
  const double real = value.asReal();
  // For example, 5.0 gives "5", while 5.5 gives std::to_string's "5.500000".
  return real == std::trunc(real) ? std::to_string(static_cast<std::int64_t>(real))
                                  : std::to_string(real);
}

// The portal dates its answers in milliseconds (like the default lut); read as seconds they lie
// thousands of years ahead and made every activation ask again. Seconds never reach this size.
constexpr double kSmallestMillisecondDate = 1e11;

bool packageInfoIsDue() {
  const std::string stored = qx::platform().settings->getString(kUpdateCateDateKey);
  // An empty or missing date counts as 0, so the time since is enormous and the table is due.
  double storedSeconds = stored.empty() ? 0 : std::strtod(stored.c_str(), nullptr);
  if (std::fabs(storedSeconds) >= kSmallestMillisecondDate) storedSeconds /= 1000;
  // The hours are counted whole and in either direction, so a date 25 hours away gives 25 and a
  // date 23.9 hours away gives 23. A stored date in the future is due as well once it is 24 hours
  // off.
  const double hours =
      std::trunc(std::fabs(qx::platform().clock->wallSeconds() - storedSeconds) / 3600);
  return hours >= kPackageInfoHours;
}

QXAppCateRecord cateRecordFrom(const qx::Value& entry) {
  QXAppCateRecord record;
  record.cateID = numberText(entry["category_id"]);
  record.cateName = entry["category"].asString();
  record.identifier = entry["pkg_name"].asString();
  record.appID = numberText(entry["game_id"]);
  record.appType = static_cast<std::int32_t>(entry["type"].asInt());
  return record;
}

}  // namespace

void QXUpdateDataManager::updateAll() {
  updateCate();
  updateHtml();
  updateSplash();
}

void QXUpdateDataManager::updateCate() {
  if (!packageInfoIsDue()) return;
  std::string lut = qx::platform().settings->getString(kUpdateCateDateKey);
  // The stored date is sent exactly as the portal gave it, so it is still in milliseconds here.
  if (lut.empty()) lut = kDefaultLut;
  startGet(qx::portalUrl("/getpkginfo.html", "lut=" + lut), kTagPackageInfo);
}

void QXUpdateDataManager::updateHtml() {
  startGet(qx::portalUrl("/upgrade_templates.html", "tv=" + QXZanboUtil::getLocalPageVersion()),
           kTagTemplates);
}

void QXUpdateDataManager::updateSplash() {
  startGet(qx::portalUrl(kSplashPath, "res=" + QXZanboUtil::getScreenSizeString()), kTagSplash);
}

void QXUpdateDataManager::downloadResource(const std::string& url, int updateType) {
  if (url.empty()) return;
  auto request = qx::HttpRequest::create(url);
  request->setTag(kTagResource);
  // The update type travels with the request so the finished download knows whether it holds
  // templates or a splash image.
  request->setUserInfo({{kUpdateTypeKey, updateType}});
  request->setDownloadDestinationPath(getSavePath(url));
  request->setTemporaryFileDownloadPath(getTempPath(url));
  request->setAllowResumeForFileDownloads(true);
  request->setTimeOutSeconds(kResourceTimeOutSeconds);
  request->setShouldContinueWhenAppEntersBackground(true);
  request->setDelegate(delegate());
  // Creates the parent of the temporary file, which is also the parent of the save path because
  // the two differ only by the suffix.
  creatDirWithPath(getTempPath(url));
  ++g_busy;
  request->startAsynchronous();
}

fs::path QXUpdateDataManager::getDownloadDir() { return QXUtilFile::dataPath("Data"); }

fs::path QXUpdateDataManager::getSavePath(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const auto scheme = path.find("://");
  if (scheme != std::string::npos) {
    const auto slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  // With no '/' at all, npos + 1 wraps to 0, so the whole string is the name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.empty() || name == "." || name == "..") name = "resource";
  return getDownloadDir() / name;
}

fs::path QXUpdateDataManager::getTempPath(const std::string& url) {
  fs::path temp = getSavePath(url);
  temp += ".tmp";
  return temp;
}

void QXUpdateDataManager::creatDirWithPath(const fs::path& path) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
}

void QXUpdateDataManager::requestFinished(const qx::HttpRequestPtr& request) {
  const std::string answer = request->responseString();
  switch (request->tag()) {
    case kTagPackageInfo:
      // The answer is copied into the handler because the request is not kept beyond this call.
      onLowQueue([answer] { updateCateToLocal(answer); });
      break;
    case kTagTemplates:
      // Runs right here on the calling queue, because it only parses the answer and starts a
      // download.
      updateHtmlToLocal(answer);
      break;
    case kTagSplash:
      onLowQueue([answer] { updateSplashToLocal(answer); });
      break;
    case kTagResource: {
      const fs::path destination = request->downloadDestinationPath();
      // A request without the key reads as 0, which matches no update type, so the handler does
      // nothing.
      const int type = request->userInfoValue<int>(kUpdateTypeKey).value_or(0);
      const int status = request->responseStatusCode();
      // The splash address is remembered once its image is here, so a failed download is tried
      // again at the next activation instead of never.
      if (type == kUpdateSplash && status / 100 == 2) QXSplash::setURL(request->url());
      onLowQueue([destination, type] { updateDownloadFileToLocal(destination, type); });
      break;
    }
    default:
      break;
  }
  // Releases this request's count only after any handler has added its own.
  finishWork();
}

void QXUpdateDataManager::updateCateToLocal(const std::string& answer) {
  auto object = parseAnswer(answer);
  if (!object) return;
  if (const qx::Value* list = object->find("pkg_info")) {
    for (const qx::Value& entry : list->array()) {
      // Entries without a package name are skipped because the identifier is the record's key.
      if (entry.find("pkg_name") == nullptr) continue;
      QXCateRecordDao::sharedCateRecordDao().insertOrUpdateWithRecord(cateRecordFrom(entry));
    }
  }
  if (const qx::Value* date = object->find("update_date")) {
    qx::platform().settings->set(kUpdateCateDateKey, numberText(*date));
  } else {
    qx::platform().settings->remove(kUpdateCateDateKey);
  }
}

void QXUpdateDataManager::updateHtmlToLocal(const std::string& answer) {
  auto object = parseAnswer(answer);
  // The download starts only when "upgrade" is true. A missing "url" gives an empty string, and
  // downloadResource then does nothing.
  if (!object || !(*object)["upgrade"].asBool()) return;
  downloadResource((*object)["url"].asString(), kUpdateTemplates);
}

void QXUpdateDataManager::updateSplashToLocal(const std::string& answer) {
  auto object = parseAnswer(answer);
  if (!object) return;
  const std::string url = (*object)["img_url"].asString();
  const std::int64_t start = (*object)["start_time"].asInt();
  const std::int64_t expire = (*object)["expire_time"].asInt();
  // Any difference in address or period starts a download. Because the address is stored only
  // after a successful download, an identical answer after a failure still differs here.
  if (url != QXSplash::url() || start != QXSplash::beginTime() ||
      expire != QXSplash::expireTime()) {
    downloadResource(url, kUpdateSplash);
  }
  // The period is stored even when nothing is downloaded, so checkSplash can judge the image
  // already present.
  QXSplash::setBeginTime(start);
  QXSplash::setExpireTime(expire);
}

void QXUpdateDataManager::updateDownloadFileToLocal(const fs::path& destination, int updateType) {
  if (updateType == kUpdateSplash) {
    QXSplash::setDownloadPath(destination.string());
    // Records the new image's path first, because checkSplash reads it from the settings.
    QXSplash::checkSplash();
  } else if (updateType == kUpdateTemplates) {
    // A broken or escaping archive unpacks nothing; the next activation asks again.
    QXUtilZip::unzipFile(destination, QXZanboUtil::getLocalPageDir());
  }
}

// Covers both open requests and queued answer handlers.
bool QXUpdateDataManager::isBusy() { return g_busy.load() > 0; }
