#include "data/db.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "base/log.h"
#include "core/damaged_file.h"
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

// Whether the file is a whole SQLite database: a damaged one opens, then fails its statements.
qx::Status checkIntegrity(qx::sqlite::Database& db) {
  std::string verdict;
  qx::Status status = db.executeQuery(
      "PRAGMA quick_check(1)", {},
      [&](const qx::sqlite::Statement& row) { verdict = row.stringForColumn("quick_check"); });
  if (!status) return status;
  if (verdict != "ok") return qx::Status::error("damaged: " + verdict);
  return qx::Status::ok();
}

// Opens the file; nullptr for a file that opens but is damaged (it is closed again). A file that
// cannot be opened at all (a directory, no permission) is an error, not damage.
qx::Result<std::shared_ptr<qx::sqlite::Database>> openWhole(const fs::path& path,
                                                            qx::Status& damage) {
  auto opened = qx::sqlite::Database::open(path);
  if (!opened) return opened;
  damage = checkIntegrity(**opened);
  if (damage) return opened;
  (*opened)->close();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return damage;
  return std::shared_ptr<qx::sqlite::Database>();
}

// A damaged database is set aside and the prepared copy takes its place; under a lock, so that
// two openers set aside and copy once.
qx::Result<std::shared_ptr<qx::sqlite::Database>> openOrReplace(const fs::path& path) {
  qx::Status damage;
  auto opened = openWhole(path, damage);
  if (!opened || *opened) return opened;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  opened = openWhole(path, damage);
  if (!opened || *opened) return opened;
  auto aside =
      qx::setAsideDamagedFile(path, damage.message(), "the prepared database takes its place");
  if (!aside) return damage;
  // A journal belongs to the damaged file; left here, SQLite would replay it into the copy.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::error_code ignored;
    fs::rename(path.string() + suffix, aside->string() + suffix, ignored);
  }
  copyPreparedDatabaseOnce(path);
  opened = openWhole(path, damage);
  if (opened && !*opened) return damage;
  return opened;
}

}  // namespace

bool QXDB::initDatabase() {
  if (db_) return true;
  const fs::path path = databasePath();
  copyPreparedDatabaseOnce(path);
  auto opened = openOrReplace(path);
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
