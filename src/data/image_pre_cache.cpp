/*
 * Wraps the shared image cache: imageForURL tries memory and then the file, and prepareImage falls
 * back to a download. It then reports the image, the file path and whether the image was already
 * present, either to a completion or to every registered delegate.
 */
#include "data/image_pre_cache.h"

#include "core/services.h"

QXImagePreCache& QXImagePreCache::sharedInstance() {
  return *qx::services().shared<QXImagePreCache>([] { return new QXImagePreCache(); });
}

std::optional<qx::CachedImage> QXImagePreCache::imageForURL(const std::string& url) {
  cache().loadImageFileToCache(url);
  return cache().cachedImageWithURL(url);
}

std::optional<std::filesystem::path> QXImagePreCache::imageFilePathForURL(
    const std::string& url) const {
  return cache().imageFilePathWithURL(url);
}

void QXImagePreCache::prepareImage(const std::string& url) {
  if (url.empty()) return;
  // Delegates get the image only; the path argument is ignored.
  prepareImage(url, true, [this, url](auto image, auto, bool fromCached) {
    delegates_.notify([&](auto& d) { d.fetchImage(url, image, fromCached); });
  });
}

void QXImagePreCache::prepareImageFile(const std::string& url) {
  if (url.empty()) return;
  prepareImage(url, false, [this, url](auto, auto path, bool fromCached) {
    delegates_.notify([&](auto& d) { d.fetchImageFile(url, path, fromCached); });
  });
}

void QXImagePreCache::prepareImage(const std::string& url, bool keepMemoryCache,
                                   Completion completion) {
  if (url.empty()) return completion(std::nullopt, std::nullopt, false);
  auto answer = [this, url, keepMemoryCache, completion](std::optional<qx::CachedImage> image,
                                                         bool fromCached) {
    // The memory entry is dropped on both paths, so with keepMemoryCache false even an image that
    // was in memory before the call is evicted.
    if (!keepMemoryCache) cache().flushMemoryWithURL(url);
    // The path is looked up after the fetch, so a file just written by the download is reported.
    completion(std::move(image), imageFilePathForURL(url), fromCached);
  };
  if (auto image = imageForURL(url)) return answer(std::move(image), true);
  cache().imageFromURL(url, [answer](auto image) { answer(std::move(image), false); });
}

bool QXImagePreCache::registerDelegate(std::shared_ptr<QXImagePreCacheDelegate> delegate) {
  return delegates_.add(std::move(delegate));
}

void QXImagePreCache::removeDelegate(const QXImagePreCacheDelegate* delegate) {
  delegates_.remove(delegate);
}
