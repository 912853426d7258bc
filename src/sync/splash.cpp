/*
 * Keeps the splash image file in the documents directory, with the portal's image address, period
 * and downloaded path held in the settings store. checkSplash picks the source file, either the
 * downloaded image or the bundled default, and updateSplashWithPath copies it into place.
 * splashImage reads that file, runs checkSplash first when the file does not exist yet, and
 * returns nothing unless the bytes begin with the PNG signature.
 */
#include "sync/splash.h"

#include <fstream>
#include <iterator>

#include "core/util_file.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUrlKey = "splashImageURL";
constexpr const char* kBeginKey = "splashTimeBegin";
constexpr const char* kEndKey = "splashTimeEnd";
constexpr const char* kPathKey = "splashImagePath";
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

qx::SettingsStore& settings() { return *qx::platform().settings; }

}  // namespace

std::string QXSplash::splashFileName() {
  return qx::platform().device->screenSize().height == 568 ? "Default-568h@2x.png"
                                                           : "Default@2x.png";
}

fs::path QXSplash::splashPath() { return QXUtilFile::dataPath(splashFileName()); }

fs::path QXSplash::splashPathInMainBundle() { return qx::platform().bundleDir / splashFileName(); }

std::optional<qx::Bytes> QXSplash::splashImage() {
  if (!fs::exists(splashPath())) checkSplash();
  std::ifstream in(splashPath(), std::ios::binary);
  qx::Bytes image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A missing or unreadable file gives an empty buffer, so it is refused like a short or non-PNG
  // file.
  if (image.size() < sizeof kPngSignature ||
      !std::equal(std::begin(kPngSignature), std::end(kPngSignature), image.begin())) {
    return std::nullopt;
  }
  return image;
}

void QXSplash::checkSplash() {
  const double now = qx::platform().clock->wallSeconds();
  // The stored times are milliseconds, so for example 1700000000000 becomes 1700000000 seconds
  // before the comparison with the wall clock. Without a period both are 0, and now < 0 fails, so
  // the default image is used.
  const std::int64_t begin = beginTime() / 1000;
  const std::int64_t end = expireTime() / 1000;
  if (begin < now && now < end) {
    const std::string downloaded = downloadPath();
    if (!downloaded.empty() && fs::exists(downloaded)) {
      updateSplashWithPath(downloaded);
    } else if (!fs::exists(splashPath())) {
      prepareDefaultSplash();
    }
    return;
  }
  prepareDefaultSplash();
}

void QXSplash::prepareDefaultSplash() { updateSplashWithPath(splashPathInMainBundle()); }

void QXSplash::updateSplashWithPath(const fs::path& path) {
  const fs::path target = splashPath();
  fs::path temp = target;
  temp += ".tmp";
  std::error_code error;
  // A failure here is not checked on its own; copy_file below then fails and reports the error.
  fs::create_directories(target.parent_path(), error);
  // Copied first and renamed over the old image, so the splash screen never finds half a file.
  if (fs::copy_file(path, temp, fs::copy_options::overwrite_existing, error)) {
    fs::rename(temp, target, error);
  }
  // A failed copy or rename leaves error set, and the temporary file is then removed so no stray
  // ".tmp" file remains.
  if (error) fs::remove(temp, error);
}

std::string QXSplash::url() { return settings().getString(kUrlKey); }
void QXSplash::setURL(const std::string& url) { settings().set(kUrlKey, url); }
std::int64_t QXSplash::beginTime() { return settings().get(kBeginKey).asInt(); }
void QXSplash::setBeginTime(std::int64_t milliseconds) { settings().set(kBeginKey, milliseconds); }
std::int64_t QXSplash::expireTime() { return settings().get(kEndKey).asInt(); }
void QXSplash::setExpireTime(std::int64_t milliseconds) { settings().set(kEndKey, milliseconds); }
std::string QXSplash::downloadPath() { return settings().getString(kPathKey); }
void QXSplash::setDownloadPath(const std::string& path) { settings().set(kPathKey, path); }
