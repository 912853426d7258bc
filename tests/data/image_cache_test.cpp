// The image cache against the embedded portal: keys, joined transfers, 404s, resumed files and
// icons.

#include "data/image_cache.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/atomic_file.h"
#include "data/icon_image.h"
#include "data/image_cache_key.h"
#include "data/image_content_type.h"
#include "data/image_pre_cache.h"
#include "stats/portal_sandbox.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// A key is 16 lowercase hex digits hashed from the whole URL, query and fragment included. An
// extension is added only when the last path segment gives a lowercase alphanumeric one of 1 to 8
// characters. Case is folded, so ".JPG" becomes ".jpg". Dot segments, percent-encoded characters,
// overlong extensions, a bare host, the root path and an empty URL all yield no extension.
TEST(ImageCacheKey, IsAHashOfTheWholeUrlWithACleanExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/files/icons/1.png", ".png"},
      {"http://h/pic.JPG?size=2#top", ".jpg"},
      {"http://h/a/..", ""},
      {"http://h/a/.", ""},
      {"http://h/..", ""},
      {"http://h/a.png/../b", ""},
      {"http://h/x.p%2Fng", ""},
      {"http://h/x.png%00", ""},
      {"http://h/x.averylongone", ""},
      {"http://h.png", ""},
      {"http://h/", ""},
      {"", ""},
  };
  // Every key must fit this shape, and substr(16) cuts away the hash so that only the extension is
  // compared.
  const std::regex shape("[0-9a-f]{16}(\\.[a-z0-9]{1,8})?");
  for (const auto& [url, extension] : cases) {
    SCOPED_TRACE(url);
    const std::string key = imageCacheKey(url);
    EXPECT_TRUE(std::regex_match(key, shape)) << key;
    EXPECT_EQ(key.substr(16), extension);
  }
  // The same URL always maps to the same key. A different host or query gives another key, which
  // shows the query is part of the hash.
  EXPECT_EQ(imageCacheKey("http://a/1.png"), imageCacheKey("http://a/1.png"));
  EXPECT_NE(imageCacheKey("http://a/1.png"), imageCacheKey("http://b/1.png"));
  EXPECT_NE(imageCacheKey("http://a/1.png?v=1"), imageCacheKey("http://a/1.png?v=2"));
}

// The type is judged from the leading bytes alone, with no URL or extension involved. Unrecognised
// or empty input falls back to the generic binary type.
TEST(ImageContentType, ComesFromTheBytes) {
  using namespace std::string_view_literals;
  const std::pair<std::string_view, const char*> cases[] = {
      {"\x89PNG\r\n\x1a\n\0\0"sv, "image/png"},
      {"GIF89a..."sv, "image/gif"},
      {"GIF87a..."sv, "image/gif"},
      {"\xff\xd8\xff\xe0"sv, "image/jpeg"},
      {"RIFF\0\0\0\0WEBPVP8"sv, "image/webp"},
      {"BM\0\0"sv, "image/bmp"},
      {"<html>"sv, "application/octet-stream"},
      {""sv, "application/octet-stream"},
  };
  for (const auto& [bytes, type] : cases) EXPECT_EQ(imageContentType(bytes), type);
}

// Each test gets its own embedded portal. Its inbox records every request, so the helpers can
// count how many transfers reached a given icon path.
class ImageCacheTest : public ::testing::Test {
 protected:
  std::string iconUrl(std::int64_t gameId) {
    return env_.portal().baseUrl() + "/files/icons/" + std::to_string(gameId) + ".png";
  }
  std::int64_t firstGame() { return env_.portal().catalogue().games().front().gameId; }
  std::size_t iconRequests(std::int64_t gameId) {
    return env_.portal().inbox().count("/files/icons/" + std::to_string(gameId) + ".png");
  }

  test::PortalSandbox env_;
};

// Three callers ask for the same URL before the sandbox runs. No answer arrives synchronously, and
// only one transfer reaches the portal. Callers are answered in the order they asked, and each
// gets the same decoded image stored at the cache's file path.
TEST_F(ImageCacheTest, ConcurrentRequestsShareOneTransferAndEveryCallerIsAnswered) {
  auto& cache = QXImageCache::sharedInstance();
  const std::string url = iconUrl(firstGame());
  std::vector<std::pair<int, std::optional<CachedImage>>> answers;
  for (int caller : {1, 2, 3})
    cache.imageFromURL(url,
                       [&answers, caller](auto image) { answers.emplace_back(caller, image); });
  EXPECT_TRUE(answers.empty());
  // Drives the sandbox until all three answers have arrived, and fails if that never happens.
  ASSERT_TRUE(env_.runUntil([&] { return answers.size() == 3; }));

  EXPECT_EQ(iconRequests(firstGame()), 1u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(answers[i].first, i + 1);
    ASSERT_TRUE(answers[i].second);
    EXPECT_EQ(answers[i].second->contentType, "image/png");
    EXPECT_EQ(answers[i].second->image.width, 57u);
    EXPECT_EQ(answers[i].second->image.path, cache.filePathForURL(url));
  }

  // Later callers are answered at once, from memory and then from the file.
  std::optional<CachedImage> later;
  // With the image in memory, the answer arrives before imageFromURL returns. After flushMemory,
  // the same happens from the file on disk, still with no second request.
  cache.imageFromURL(url, [&](auto image) { later = image; });
  EXPECT_EQ(later, answers[0].second);
  cache.flushMemory();
  later.reset();
  cache.imageFromURL(url, [&](auto image) { later = image; });
  EXPECT_EQ(later, answers[0].second);
  EXPECT_EQ(iconRequests(firstGame()), 1u);
}

// The portal has no such icon. Each attempt calls back once with nothing and leaves nothing in
// memory or on disk. The request count equals the attempt number, 1 then 2, so a failure is not
// remembered.
TEST_F(ImageCacheTest, ANotFoundAnswerAddsNothingAndIsAskedAgain) {
  auto& cache = QXImageCache::sharedInstance();
  const std::int64_t missing = 987654321;
  const std::string url = iconUrl(missing);
  for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
    int calls = 0;
    std::optional<CachedImage> answer;
    cache.imageFromURL(url, [&](auto image) {
      ++calls;
      answer = image;
    });
    ASSERT_TRUE(env_.runUntil([&] { return calls == 1; }));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(cache.cachedImageWithURL(url));
    EXPECT_FALSE(cache.imageFilePathWithURL(url));
    EXPECT_EQ(iconRequests(missing), attempt);
  }
}

// Two caches with separate directories are used. The first fetches the whole file to give
// reference bytes. The second finds the first half planted as a ".tmp" file and must request only
// the rest: with 100 bytes, half is 50 and the Range header is "bytes=50-". The joined file must
// equal the original, and the temporary file must be gone.
TEST_F(ImageCacheTest, APartialFileIsResumed) {
  const std::string url = iconUrl(firstGame());
  QXImageCache whole(env_.sandbox().root() / "whole");
  bool done = false;
  whole.imageFromURL(url, [&](auto) { done = true; });
  ASSERT_TRUE(env_.runUntil([&] { return done; }));
  const std::string bytes = readFile(whole.filePathForURL(url)).value_or("");
  // More than 20 bytes makes half non-zero, so a real resume is tested rather than a full
  // download.
  ASSERT_GT(bytes.size(), 20u);

  QXImageCache resumed(env_.sandbox().root() / "resumed");
  const fs::path file = resumed.filePathForURL(url);
  const std::size_t half = bytes.size() / 2;
  // The partial file sits beside the final path with a ".tmp" suffix, where the cache looks for a
  // transfer to resume.
  ASSERT_TRUE(writeFileAtomically(fs::path(file.string() + ".tmp"), bytes.substr(0, half)).isOk());
  std::optional<CachedImage> answer;
  done = false;
  resumed.imageFromURL(url, [&](auto image) {
    answer = image;
    done = true;
  });
  ASSERT_TRUE(env_.runUntil([&] { return done; }));
  ASSERT_TRUE(answer);
  EXPECT_EQ(
      env_.portal().inbox().last("/files/icons/" + std::to_string(firstGame()) + ".png")->range,
      "bytes=" + std::to_string(half) + "-");
  EXPECT_EQ(readFile(file), bytes);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

// fetchIcon answers with an image at the cache's file path, carrying fixed dimensions and a corner
// radius. The memory entry holds that same icon form. The placeholder icon must have the same size
// and radius.
TEST_F(ImageCacheTest, IconsAreRoundedSquaresAndSoIsThePlaceholder) {
  const std::string url = iconUrl(firstGame());
  std::optional<CachedImage> icon;
  fetchIcon(url, [&](auto image) { icon = image; });
  ASSERT_TRUE(env_.runUntil([&] { return icon.has_value(); }));
  const Image expected{QXImageCache::sharedInstance().filePathForURL(url), 48, 48, 10};
  EXPECT_EQ(icon->image, expected);
  EXPECT_EQ(QXImageCache::sharedInstance().cachedImageWithURL(url)->image, expected);

  const auto placeholder = placeholderIcon();
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->width, 48u);
  EXPECT_EQ(placeholder->height, 48u);
  EXPECT_EQ(placeholder->cornerRadius, 10);
}

// deleteCachePool removes the directory and the memory entries. The next fetch must rebuild both,
// which costs a second request to the portal.
TEST_F(ImageCacheTest, DeletingThePoolRemovesTheDirectoryUntilTheNextFetch) {
  auto& cache = QXImageCache::sharedInstance();
  const std::string url = iconUrl(firstGame());
  bool done = false;
  cache.imageFromURL(url, [&](auto) { done = true; });
  ASSERT_TRUE(env_.runUntil([&] { return done; }));
  cache.deleteCachePool();
  EXPECT_FALSE(fs::exists(cache.cacheDirectory()));
  EXPECT_FALSE(cache.cachedImageWithURL(url));
  done = false;
  cache.imageFromURL(url, [&](auto image) { done = image.has_value(); });
  ASSERT_TRUE(env_.runUntil([&] { return done; }));
  EXPECT_EQ(iconRequests(firstGame()), 2u);
}

// Records each delegate call as one line giving the kind of call, the URL, whether something was
// found, and whether it came from the cache.
class PreCacheLog : public QXImagePreCacheDelegate {
 public:
  void fetchImage(const std::string& url, const std::optional<CachedImage>& image,
                  bool fromCached) override {
    lines.push_back("image " + url + (image ? " found" : " none") + (fromCached ? " cached" : ""));
  }
  void fetchImageFile(const std::string& url, const std::optional<fs::path>& path,
                      bool fromCached) override {
    lines.push_back("file " + url + (path ? " found" : " none") + (fromCached ? " cached" : ""));
  }
  std::vector<std::string> lines;
};

// Registering the same delegate twice is refused. prepareImageFile fetches only the file, and a
// missing icon reports "none". prepareImage for a URL already on disk reports "found cached" at
// once, with no run of the sandbox, and loads the image into memory. An empty URL adds no delegate
// line. The icon is transferred only once.
TEST_F(ImageCacheTest, ThePreCacheTellsItsDelegatesOnceFetchedOrAtOnceWhenCached) {
  auto& preCache = QXImagePreCache::sharedInstance();
  auto log = std::make_shared<PreCacheLog>();
  EXPECT_TRUE(preCache.registerDelegate(log));
  EXPECT_FALSE(preCache.registerDelegate(log));
  const std::string url = iconUrl(firstGame());
  const std::string missing = iconUrl(987654321);

  preCache.prepareImageFile(url);
  ASSERT_TRUE(env_.runUntil([&] { return log->lines.size() == 1; }));
  preCache.prepareImage(missing);
  ASSERT_TRUE(env_.runUntil([&] { return log->lines.size() == 2; }));
  EXPECT_FALSE(QXImageCache::sharedInstance().cachedImageWithURL(url));  // only the file was wanted
  preCache.prepareImage(url);
  preCache.prepareImage("");
  EXPECT_EQ(log->lines,
            (std::vector<std::string>{"file " + url + " found", "image " + missing + " none",
                                      "image " + url + " found cached"}));
  EXPECT_TRUE(QXImageCache::sharedInstance().cachedImageWithURL(url));
  EXPECT_EQ(iconRequests(firstGame()), 1u);

  bool called = false;
  // With an empty URL, the callback given to this one call still runs, with no image, no path and
  // no cache flag.
  preCache.prepareImage("", true, [&](auto image, auto path, bool fromCached) {
    called = !image && !path && !fromCached;
  });
  EXPECT_TRUE(called);
}

}  // namespace
}  // namespace qx
