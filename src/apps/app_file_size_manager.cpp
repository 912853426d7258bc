/*
 * Keeps stored application sizes. The constructor decodes each entry of appsize.cfg into sizes_,
 * getAppSize reads one entry under mutex_, and updateAppSizeCfg re-encodes the whole table and
 * writes it back. encode and decode handle one entry each, tagged with kCurrentVersion.
 */
#include "apps/app_file_size_manager.h"

#include "base/log.h"
#include "core/services.h"
#include "core/stored_list.h"
#include "core/util_file.h"

namespace {

qx::Map encode(const QXAppFileSize& size) {
  return {{qx::kCurVersionKey, QXAppFileSizeManager::kCurrentVersion},
          {"identifier", size.identifier},
          {"appSize", size.appSize},
          {"versionString", size.versionString}};
}

std::optional<QXAppFileSize> decode(const qx::Value& stored) {
  // A missing version reads as -1, so unversioned entries are skipped just like entries of another
  // version.
  if (stored[qx::kCurVersionKey].asInt(-1) != QXAppFileSizeManager::kCurrentVersion)
    return std::nullopt;
  auto identifier = stored["identifier"].stringValue();
  if (!identifier) return std::nullopt;
  const auto size = stored["appSize"].asInt();
  // A zero or negative stored size becomes 0.
  return QXAppFileSize{*identifier, size > 0 ? static_cast<std::uint64_t>(size) : 0,
                       stored["versionString"].asString()};
}

}  // namespace

QXAppFileSizeManager& QXAppFileSizeManager::sharedAppFileSizeManager() {
  return *qx::services().shared<QXAppFileSizeManager>([] { return new QXAppFileSizeManager(); });
}

std::filesystem::path QXAppFileSizeManager::getCfgPath() {
  return QXUtilFile::dataPath("appsize.cfg");
}

QXAppFileSizeManager::QXAppFileSizeManager() {
  auto stored = qx::readStoredValue(getCfgPath());
  if (!stored.isOk()) {
    qx::logLine("appsize: ignoring unreadable " + getCfgPath().string() + ": " +
                stored.status().message());
    // An unreadable file leaves the table empty; the failure is only logged.
    return;
  }
  for (const auto& [identifier, entry] : stored->map())
    if (auto size = decode(entry)) sizes_[identifier] = std::move(*size);
}

std::uint64_t QXAppFileSizeManager::getAppSize(const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  auto it = sizes_.find(identifier);
  return it == sizes_.end() ? 0 : it->second.appSize;
}

void QXAppFileSizeManager::updateAppSizeCfg() const {
  std::lock_guard lock(mutex_);
  qx::Map table;
  for (const auto& [identifier, size] : sizes_) table.set(identifier, encode(size));
  // A failed write is only logged, and callers get no status.
  if (auto status = qx::writeStoredValue(getCfgPath(), table); !status.isOk())
    qx::logLine("appsize: cannot write " + getCfgPath().string() + ": " + status.message());
}
