/*
 * Serves images by URL from memory, then from the cache file, then from one download per key. All
 * bookkeeping lives in a State held by a shared pointer, and each Transfer delegate keeps only a
 * weak pointer, so a request that ends after the cache is gone touches nothing. imageFromURL
 * queues each completion under the URL's key and starts a request only for the first. finish then
 * decodes the downloaded file and answers the whole queue at once.
 */
#include "data/image_cache.h"

#include <unordered_map>
#include <vector>

#include "base/log.h"
#include "core/sandbox.h"
#include "core/services.h"
#include "data/image_cache_key.h"
#include "data/image_content_type.h"
#include "net/http/http_request.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

// Every map is keyed by imageCacheKey, not by the URL, so two URLs with the same key share one
// entry, one queue and one transfer; transfers holds the requests so the destructor can reach
// them.
struct QXImageCache::State {
  fs::path directory;
  std::unordered_map<std::string, qx::CachedImage> memory;
  std::unordered_map<std::string, std::vector<Completion>> waiting;
  std::unordered_map<std::string, qx::HttpRequestPtr> transfers;

  void ensureDirectory() const {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) qx::logLine("Error creating directory: " + error.message());
  }
  fs::path fileOf(const std::string& key) const { return directory / key; }

  std::optional<qx::CachedImage> decode(const fs::path& file) const {
    auto image = qx::platform().images->load(file);
    if (!image) return std::nullopt;
    return qx::CachedImage{*image, qx::imageFileContentType(file)};
  }

  // The key's file into memory, when it decodes.
  const qx::CachedImage* loadFile(const std::string& key) {
    // Memory wins over the file; the returned pointer stays valid until that key is erased or
    // memory is cleared.
    if (auto it = memory.find(key); it != memory.end()) return &it->second;
    auto image = decode(fileOf(key));
    if (!image) return nullptr;
    return &memory.insert_or_assign(key, std::move(*image)).first->second;
  }

  void finish(const std::string& key, const qx::HttpRequest& request) {
    transfers.erase(key);
    const int status = request.responseStatusCode();
    const bool ok = !request.error() && status >= 200 && status < 300;
    // A failed or non-2xx answer skips decoding, so its waiters get nothing; a 2xx whose file
    // decodes is in memory from here on.
    if (ok && !loadFile(key)) {
      // Bytes that are no image would only be read and refused again at every request.
      std::error_code ignored;
      fs::remove(fileOf(key), ignored);
    }
    // The queue is taken out before any completion runs, so a completion that asks for the same
    // URL again starts a fresh queue and transfer instead of joining this finished one.
    auto node = waiting.extract(key);
    if (node.empty()) return;
    std::optional<qx::CachedImage> answer;
    if (auto it = memory.find(key); it != memory.end()) answer = it->second;
    for (auto& completion : node.mapped()) completion(answer);
  }
};

class QXImageCache::Transfer final : public qx::HttpRequestDelegate {
 public:
  Transfer(std::weak_ptr<State> state, std::string key)
      : state_(std::move(state)), key_(std::move(key)) {}
  void requestFinished(const qx::HttpRequestPtr& request) override { end(*request); }
  void requestFailed(const qx::HttpRequestPtr& request) override { end(*request); }

 private:
  void end(const qx::HttpRequest& request) {
    // After the cache is destroyed the lock fails and the end of the request is ignored.
    if (auto state = state_.lock()) state->finish(key_, request);
  }
  std::weak_ptr<State> state_;
  std::string key_;
};

QXImageCache& QXImageCache::sharedInstance() {
  return *qx::services().shared<QXImageCache>([] { return new QXImageCache(); });
}

fs::path QXImageCache::defaultDirectory() {
  return QXSandbox::libPath() / "Private Documents" / "Image Cache";
}

QXImageCache::QXImageCache(fs::path directory) : state_(std::make_shared<State>()) {
  setM_strCacheDirectory(directory.empty() ? defaultDirectory() : std::move(directory));
}

QXImageCache::~QXImageCache() {
  for (auto& [key, request] : state_->transfers) request->clearDelegatesAndCancel();
}

void QXImageCache::imageFromURL(const std::string& url, Completion completion) {
  const std::string key = qx::imageCacheKey(url);
  // Example: a URL whose file exists but is not in memory is decoded here, stored, and answered
  // synchronously.
  if (const qx::CachedImage* image = state_->loadFile(key)) return completion(*image);
  auto& waiters = state_->waiting[key];
  waiters.push_back(std::move(completion));
  // Only the first waiter starts the download; a second call for the same key just waits for it.
  if (waiters.size() > 1) return;

  // Created again here because deleteCachePool removes the whole directory.
  state_->ensureDirectory();
  auto request = qx::HttpRequest::create(url);
  const fs::path file = state_->fileOf(key);
  request->setDownloadDestinationPath(file);
  request->setTemporaryFileDownloadPath(file.string() + ".tmp");
  request->setAllowResumeForFileDownloads(true);
  request->setDelegate(std::make_shared<Transfer>(state_, key));
  state_->transfers[key] = request;
  request->startAsynchronous();
}

std::optional<qx::CachedImage> QXImageCache::cachedImageWithURL(const std::string& url) const {
  auto it = state_->memory.find(qx::imageCacheKey(url));
  if (it == state_->memory.end()) return std::nullopt;
  return it->second;
}

void QXImageCache::cacheImage(qx::CachedImage image, const std::string& url) {
  state_->memory.insert_or_assign(qx::imageCacheKey(url), std::move(image));
}

void QXImageCache::loadImageFileToCache(const std::string& url) {
  state_->loadFile(qx::imageCacheKey(url));
}

fs::path QXImageCache::filePathForURL(const std::string& url) const {
  return state_->fileOf(qx::imageCacheKey(url));
}

std::optional<fs::path> QXImageCache::imageFilePathWithURL(const std::string& url) const {
  fs::path file = filePathForURL(url);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  return file;
}

void QXImageCache::flushMemory() { state_->memory.clear(); }

void QXImageCache::flushMemoryWithURL(const std::string& url) {
  state_->memory.erase(qx::imageCacheKey(url));
}

void QXImageCache::deleteCachePool() {
  state_->memory.clear();
  std::error_code error;
  fs::remove_all(state_->directory, error);
  if (error) qx::logLine("Error deleting the image cache: " + error.message());
}

void QXImageCache::setM_strCacheDirectory(fs::path directory) {
  state_->directory = std::move(directory);
  state_->ensureDirectory();
}

const fs::path& QXImageCache::cacheDirectory() const { return state_->directory; }
