// The registry's display records: names, versions and icons from information maps.
#include <chrono>
#include <filesystem>
#include <system_error>

#include "apps/app_browser_engine.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using Text = QXAppBrowserEngine::Text;

namespace {

// Absent values and empty strings both give nullopt.
Text nonEmpty(const qx::Value& value) {
  auto text = value.stringValue();
  return text && !text->empty() ? text : std::nullopt;
}

// The strings of a list, or the string values of a map.
std::vector<std::string> iconNames(const qx::Value& value) {
  std::vector<std::string> names;
  auto take = [&names](const qx::Value& v) {
    if (v.isString()) names.push_back(v.asString());
  };
  // Both the list view and the map view are walked, and only string elements are kept.
  for (const qx::Value& v : value.array()) take(v);
  for (const auto& entry : value.map()) take(entry.second);
  return names;
}

std::vector<std::string> iconsOf(const qx::Value& info) {
  // A CFBundleIconFile string wins outright. Otherwise CFBundleIconFiles is used, and the "Icon
  // files" value only when that yields no names.
  if (auto file = info["CFBundleIconFile"].stringValue()) return {*file};
  auto icons = iconNames(info["CFBundleIconFiles"]);
  return icons.empty() ? iconNames(info["Icon files"]) : icons;
}

qx::Date modificationDate(const Text& path) {
  std::error_code error;
  // A missing path or an unreadable modification time gives a default Date.
  if (!path) return {};
  const auto time = fs::last_write_time(*path, error);
  if (error) return {};
  // The file clock's time is converted to system time and returned as seconds since the epoch,
  // fractions kept.
  const auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
  return {std::chrono::duration<double>(since).count()};
}

std::optional<qx::Image> loadImage(const fs::path& path) {
  const auto& images = qx::platform().images;
  // Without a platform image service, nothing can be loaded.
  return images ? images->load(path) : std::nullopt;
}

// The files the icon may be in, in the order they are tried.
std::vector<fs::path> iconCandidates(const QXAppRecord& record) {
  std::vector<fs::path> files;
  const fs::path bundle = record.path.value_or("");
  // Only the first listed icon is tried, and only when the record has a bundle path and the name
  // is not empty.
  if (record.path && !record.icons.empty() && !record.icons.front().empty())
    files.push_back(bundle / record.icons.front());
  if (record.homePath) files.push_back(fs::path(*record.homePath) / "iTunesArtwork");
  // Example: a bundle at /apps/X.app with icons Icon-60.png and Icon-76.png and a home at /home/X
  // yields /apps/X.app/Icon-60.png, then /home/X/iTunesArtwork, then /apps/X.app/icon.png and the
  // three other spellings.
  if (record.path)
    for (const char* name : {"icon.png", "Icon.png", "ICON.PNG", "ICON.png"})
      files.push_back(bundle / name);
  return files;
}

}  // namespace

Text QXAppBrowserEngine::getIdentifierWithInfo(const qx::Value& info) {
  return info["CFBundleIdentifier"].stringValue();
}

Text QXAppBrowserEngine::getVersionStringWithInfo(const qx::Value& info) {
  auto version = info["CFBundleShortVersionString"].stringValue();
  // An empty short version string is still chosen over CFBundleVersion; only an absent one falls
  // back.
  return version ? version : info["CFBundleVersion"].stringValue();
}

Text QXAppBrowserEngine::getAppNameWithInfo(const qx::Value& info) {
  if (auto name = nonEmpty(info["CFBundleDisplayName"])) return name;
  if (auto name = nonEmpty(info["CFBundleName"])) return name;
  // The executable name is returned even when it is empty.
  return info["CFBundleExecutable"].stringValue();
}

QXAppRecordPtr QXAppBrowserEngine::createAppRecord(const qx::Value& info) {
  if (!info.isMap() || info.map().empty()) return nullptr;
  auto record = std::make_shared<QXAppRecord>();
  record->appName = getAppNameWithInfo(info);
  record->identifier = getIdentifierWithInfo(info);
  record->versionString = getVersionStringWithInfo(info);
  record->path = info["Path"].stringValue();
  record->homePath = info["EnvironmentVariables"]["HOME"].stringValue();
  record->bundleURLTypes = info["CFBundleURLTypes"].array();
  record->icons = iconsOf(info);
  // The record's date is the last write time of the bundle path.
  record->createDate = modificationDate(record->path);
  adjustRecordIcon(*record);
  return record;
}

QXAppRecordPtr QXAppBrowserEngine::createAppRecordWithIdentifier(const std::string& identifier) {
  auto info = appBrowserEngine().getApp(identifier);
  return info ? createAppRecord(*info) : nullptr;
}

std::optional<qx::Image> QXAppBrowserEngine::adjustRecordIcon(QXAppRecord& record) {
  if (record.iconImage) return record.iconImage;
  // A record with only an icon path loads the image from it on every call, and the image is
  // neither rounded nor stored.
  if (record.iconPath) return loadImage(*record.iconPath);
  std::optional<qx::Image> image;
  for (const fs::path& file : iconCandidates(record))
    if ((image = loadImage(file))) break;
  // The client's own default_icon.png is the last resort.
  if (!image) image = loadImage(qx::platform().bundleDir / "default_icon.png");
  if (!image) return std::nullopt;
  *image = qx::roundedImage(*image, 0.2 * image->width);
  // Storing both the path and the image makes later calls return the cached image at once.
  record.iconPath = image->path.string();
  record.iconImage = image;
  return image;
}
