#pragma once
// Pictures of the portal (game icons, page images) by URL: decoded images in memory, their files
// under "Library/Private Documents/Image Cache", and one transfer per URL however many callers ask
// for it while it runs.
//
// Threads: every operation and every completion runs on the main queue (the transfer facility
// answers there). Completions of one URL run in the order they were asked for.
//
// Every fetch keeps its file: the platform's images are files, and the web layer answers page
// images from them. A transfer writes "<key>.tmp" first and resumes it after an interruption; only
// a 2xx answer that decodes becomes an entry, so a 404 or a broken body adds nothing.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/images.h"

namespace qx {

// An image of the cache: the decoded image (its file, pixel size, radius) and the media type its
// bytes really have.
struct CachedImage {
  Image image;
  std::string contentType;
  bool operator==(const CachedImage&) const = default;
};

}  // namespace qx

class QXImageCache {
 public:
  using Completion = std::function<void(std::optional<qx::CachedImage>)>;

  // The shared cache of the client (the current Services owns it).
  static QXImageCache& sharedInstance();
  // A cache of its own memory over `directory` (created when missing); empty: the default.
  explicit QXImageCache(std::filesystem::path directory = {});
  ~QXImageCache();
  QXImageCache(const QXImageCache&) = delete;
  QXImageCache& operator=(const QXImageCache&) = delete;

  // Answers from memory or from the file at once (before returning); otherwise joins the URL's
  // transfer, starting it when none runs. The completion gets nothing when no image came.
  void imageFromURL(const std::string& url, Completion completion);

  std::optional<qx::CachedImage> cachedImageWithURL(const std::string& url) const;
  void cacheImage(qx::CachedImage image, const std::string& url);
  // Reads the URL's file into memory when it is not there yet and the file decodes.
  void loadImageFileToCache(const std::string& url);
  std::optional<std::filesystem::path> imageFilePathWithURL(const std::string& url) const;
  std::filesystem::path filePathForURL(const std::string& url) const;

  void flushMemory();
  void flushMemoryWithURL(const std::string& url);
  // Empties memory and deletes the directory with its files; the next fetch creates it again.
  void deleteCachePool();
  void setM_strCacheDirectory(std::filesystem::path directory);
  const std::filesystem::path& cacheDirectory() const;

  // The default directory: Library/Private Documents/Image Cache.
  static std::filesystem::path defaultDirectory();

 private:
  struct State;
  class Transfer;
  std::shared_ptr<State> state_;
};
