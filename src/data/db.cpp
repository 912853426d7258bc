#include "data/db.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "base/log.h"
#include "core/util_file.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseName = "Zanbo.db";

fs::path databasePath() { return QXUtilFile::dataPath(kDatabaseName); }
fs::path preparedDatabasePath() { return qx::platform().bundleDir / kDatabaseName; }

// Copies through a temporary file in the same directory and a rename, so a failed copy never
// leaves a partial file that a later start would take for the user's database.
std::error_code copyPrepared(const fs::path& from, const fs::path& to) {
  static std::atomic<unsigned> counter{0};
  std::error_code error;
  fs::create_directories(to.parent_path(), error);
  const fs::path temp =
      to.parent_path() / (to.filename().string() + ".copy-" + std::to_string(++counter));
  if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, error) || error) {
    fs::remove(temp, error);
    return error ? error : std::make_error_code(std::errc::io_error);
  }
  fs::rename(temp, to, error);
  if (error) fs::remove(temp, error);
  return error;
}

// Every access object opens its own QXDB, possibly on different threads at once; this lock makes
// the check-then-copy one step, so a second opener never copies over rows the first one wrote.
void copyPreparedDatabaseOnce(const fs::path& target) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::error_code error;
  if (fs::exists(target, error)) return;
  const fs::path source = preparedDatabasePath();
  qx::logLine(source.string());
  if (std::error_code copyError = copyPrepared(source, target)) {
    qx::logLine("initDatabase:Copy DB from mainBundle to document error--- " + copyError.message());
  }
}

}  // namespace

bool QXDB::initDatabase() {
  if (db_) return true;
  const fs::path path = databasePath();
  copyPreparedDatabaseOnce(path);
  auto opened = qx::sqlite::Database::open(path);
  if (!opened) {
    qx::logLine("Failed to open database.");
    return false;
  }
  db_ = std::move(*opened);
  db_->setShouldCacheStatements(true);
  return true;
}

std::shared_ptr<qx::sqlite::Database> QXDB::getDatabase() { return initDatabase() ? db_ : nullptr; }

void QXDB::closeDatabase() {
  if (db_) db_->close();
  db_.reset();
}
