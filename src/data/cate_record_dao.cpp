/*
 * Reads and writes rows of the "Cate" table, which maps a bundle identifier to its portal category
 * and game. Every public call takes mutex_ and then delegates to a Locked helper. That lets
 * insertOrUpdateWithRecord query and write under one lock without locking the non-recursive mutex
 * twice. Both constructors create the table when it is missing. A row read back is built from its
 * named columns.
 */
#include "data/cate_record_dao.h"

#include "core/services.h"

namespace {

constexpr const char* kTable = "Cate";
constexpr const char* kId = "id";
constexpr const char* kIdentifier = "Identifier";
constexpr const char* kCateID = "CateID";
constexpr const char* kCateName = "CateName";
constexpr const char* kAppID = "AppID";
constexpr const char* kAppType = "AppType";

}  // namespace

QXCateRecordDao& QXCateRecordDao::sharedCateRecordDao() {
  return *qx::services().shared<QXCateRecordDao>([] { return new QXCateRecordDao(); });
}

// The default QXBaseDao constructor opens the connection before createTableIfMissing runs.
QXCateRecordDao::QXCateRecordDao() { createTableIfMissing(); }

QXCateRecordDao::QXCateRecordDao(std::shared_ptr<qx::sqlite::Database> db)
    : QXBaseDao(std::move(db)) {
  createTableIfMissing();
}

void QXCateRecordDao::createTableIfMissing() {
  // isTableExist and creatDefaultTable each take mutex_ in turn. This helper holds no lock itself
  // and must not be called with mutex_ already held.
  if (!isTableExist(kTable)) creatDefaultTable();
}

bool QXCateRecordDao::creatDefaultTable() {
  std::lock_guard lock(mutex_);
  return update(
      SQL("CREATE TABLE %@(%@ integer PRIMARY KEY, %@ text, %@ text, %@ text, %@ text, %@ integer)",
          kTable, {kId, kIdentifier, kCateID, kCateName, kAppID, kAppType}),
      {});
}

bool QXCateRecordDao::isDBConnect() {
  std::lock_guard lock(mutex_);
  return connected();
}

bool QXCateRecordDao::isTableExist(std::string_view name) {
  std::lock_guard lock(mutex_);
  return tableExists(name);
}

std::optional<QXAppCateRecord> QXCateRecordDao::queryCateRecord(const std::string& identifier) {
  auto found = findCateRecord(identifier);
  // Folds a failed query into "none", losing the distinction findCateRecord keeps.
  return found ? *found : std::nullopt;
}

qx::Result<std::optional<QXAppCateRecord>> QXCateRecordDao::findCateRecord(
    const std::string& identifier) {
  std::lock_guard lock(mutex_);
  return queryLocked(identifier);
}

bool QXCateRecordDao::insertWithRecord(const QXAppCateRecord& record) {
  std::lock_guard lock(mutex_);
  return insertLocked(record);
}

bool QXCateRecordDao::updateWithRecord(const QXAppCateRecord& record) {
  std::lock_guard lock(mutex_);
  return updateLocked(record);
}

bool QXCateRecordDao::insertOrUpdateWithRecord(const QXAppCateRecord& record) {
  std::lock_guard lock(mutex_);
  auto found = queryLocked(record.identifier);
  // A failed query writes nothing and returns false, instead of inserting a possible duplicate.
  if (!found) return false;
  return *found ? updateLocked(record) : insertLocked(record);
}

qx::Result<std::optional<QXAppCateRecord>> QXCateRecordDao::queryLocked(
    const std::string& identifier) {
  std::optional<QXAppCateRecord> found;
  if (!db()) return qx::Status::error("Zanbo.db is not open");
  qx::Status status = db()->executeQuery(
      SQL("SELECT * FROM %@ WHERE %@ = ?", kTable, {kIdentifier}), {identifier},
      [&](const qx::sqlite::Statement& row) {
        // Each matching row replaces found, so only the last row visited is kept.
        found = QXAppCateRecord{row.stringForColumn(kIdentifier), row.stringForColumn(kCateID),
                                row.stringForColumn(kCateName), row.stringForColumn(kAppID),
                                static_cast<std::int32_t>(row.intForColumn(kAppType))};
      });
  if (!status) return status;
  return found;
}

bool QXCateRecordDao::insertLocked(const QXAppCateRecord& record) {
  return update(SQL("INSERT INTO %@ (%@, %@, %@, %@, %@) VALUES (?,?,?,?,?)", kTable,
                    {kIdentifier, kCateID, kCateName, kAppID, kAppType}),
                {record.identifier, record.cateID, record.cateName, record.appID, record.appType});
}

bool QXCateRecordDao::updateLocked(const QXAppCateRecord& record) {
  // The argument order follows the "?" order, so the identifier goes last for the WHERE clause.
  // Every row with that identifier is updated.
  return update(SQL("UPDATE %@ SET %@=?, %@=?,%@=?,%@=? WHERE %@=?", kTable,
                    {kCateID, kCateName, kAppID, kAppType, kIdentifier}),
                {record.cateID, record.cateName, record.appID, record.appType, record.identifier});
}
