#pragma once
// Pictures that pages ask for, fetched ahead and told to the pre-cache's delegates: the image, or
// only its file. It works through the shared image cache, so a picture that an icon row and a
// page both want is still one transfer.
//
// Threads: the main queue, like the image cache; delegates are told there.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/observer_list.h"
#include "data/image_cache.h"

class QXImagePreCacheDelegate {
 public:
  virtual ~QXImagePreCacheDelegate() = default;
  virtual void fetchImage(const std::string& /*url*/, const std::optional<qx::CachedImage>&,
                          bool /*fromCached*/) {}
  virtual void fetchImageFile(const std::string& /*url*/,
                              const std::optional<std::filesystem::path>&, bool /*fromCached*/) {}
};

class QXImagePreCache {
 public:
  // Image (or nothing), its file (or nothing), and whether it was there before the call.
  using Completion = std::function<void(std::optional<qx::CachedImage>,
                                        std::optional<std::filesystem::path>, bool fromCached)>;

  static QXImagePreCache& sharedInstance();

  // Tells every delegate fetchImage; an empty URL is ignored.
  void prepareImage(const std::string& url);
  // Tells every delegate fetchImageFile; a fresh download is not kept in memory.
  void prepareImageFile(const std::string& url);
  // The image to the completion; it stays in memory only when keepMemoryCache is set. An empty URL
  // gets nothing and false.
  void prepareImage(const std::string& url, bool keepMemoryCache, Completion completion);

  // In memory, else its file read into memory.
  std::optional<qx::CachedImage> imageForURL(const std::string& url);
  std::optional<std::filesystem::path> imageFilePathForURL(const std::string& url) const;

  bool registerDelegate(std::shared_ptr<QXImagePreCacheDelegate> delegate);
  void removeDelegate(const QXImagePreCacheDelegate* delegate);

 private:
  QXImageCache& cache() const { return QXImageCache::sharedInstance(); }
  qx::ObserverList<QXImagePreCacheDelegate> delegates_;
};
