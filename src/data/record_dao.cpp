/*
 * Reads and writes AppInfo rows: table and column names enter the statement text, every value is
 * bound to a ? placeholder, and the statements run through the base class's update and
 * executeQuery. Updates and deletes match either _id or game_id. The table puts no unique
 * constraint on game_id, so the game_id forms act on every row that has it.
 */
#include "data/record_dao.h"

#include "core/services.h"

namespace {

constexpr const char* kTable = "AppInfo";
constexpr const char* kId = "_id";
constexpr const char* kGameID = "game_id";
constexpr const char* kUrl = "url";
constexpr const char* kRoomUrl = "room_url";
constexpr const char* kLastUpdate = "last_update";
constexpr const char* kCreateTime = "create_time";
constexpr const char* kCompletion = "completion";

// Lets every insert and update pass an unset date as an empty Value instead of a date.
qx::Value dateArgument(const std::optional<qx::Date>& date) {
  return date ? qx::Value(*date) : qx::Value();
}

}  // namespace

QXRecordDao& QXRecordDao::sharedRecordDao() {
  return *qx::services().shared<QXRecordDao>([] { return new QXRecordDao(); });
}

// Each construction checks for the table first, so an existing table and its rows are kept.
QXRecordDao::QXRecordDao() {
  if (!tableExists(kTable)) creatDefaultTable();
}

bool QXRecordDao::creatDefaultTable() {
  // _id is declared integer PRIMARY KEY, so SQLite assigns it when an insert leaves it out.
  return update(SQL("CREATE TABLE %@(%@ integer PRIMARY KEY, %@ text, %@ text, %@ text, %@ "
                    "datetime, %@ datetime, %@ bool)",
                    kTable, {kId, kGameID, kUrl, kRoomUrl, kLastUpdate, kCreateTime, kCompletion}),
                {});
}

std::vector<QXRecord> QXRecordDao::resultSet() {
  std::vector<QXRecord> records;
  // Without a database the result is an empty vector, the same as an empty table.
  if (!db()) return records;
  db()->executeQuery(SQL("SELECT * FROM %@", kTable), {}, [&](const qx::sqlite::Statement& row) {
    QXRecord record;
    record.m_ID = static_cast<std::int32_t>(row.intForColumn(kId));
    record.m_GameID = row.stringForColumn(kGameID);
    record.m_Url = row.stringForColumn(kUrl);
    record.m_Path = row.stringForColumn(kRoomUrl);
    record.m_LastUpdateTime = row.dateForColumn(kLastUpdate);
    record.m_CreateTime = row.dateForColumn(kCreateTime);
    record.m_IsCompletion = row.boolForColumn(kCompletion);
    records.push_back(std::move(record));
  });
  return records;
}

bool QXRecordDao::insertWithGameID(const std::string& gameID, const std::string& url,
                                   const std::string& roomUrl,
                                   std::optional<qx::Date> lastUpdateTime,
                                   std::optional<qx::Date> createTime, bool completion) {
  // Values bind in the order of the column list; example: a record without dates binds two empty
  // Values in the last_update and create_time slots.
  return update(
      SQL("INSERT INTO %@ (%@, %@, %@, %@, %@, %@) VALUES (?,?,?,?,?,?)", kTable,
          {kGameID, kUrl, kRoomUrl, kLastUpdate, kCreateTime, kCompletion}),
      {gameID, url, roomUrl, dateArgument(lastUpdateTime), dateArgument(createTime), completion});
}

bool QXRecordDao::insertWithRecord(const QXRecord& record) {
  return insertWithGameID(record.m_GameID, record.m_Url, record.m_Path, record.m_LastUpdateTime,
                          record.m_CreateTime, record.m_IsCompletion);
}

// Shared by the _id and game_id updates: the key column is spliced into the statement and its
// value bound last, after the four SET values; create_time is left unchanged.
bool QXRecordDao::updateWhere(const char* keyColumn, const qx::Value& key, const std::string& url,
                              const std::string& roomUrl, std::optional<qx::Date> lastUpdateTime,
                              bool completion) {
  return update(SQL("UPDATE %@ SET %@=?, %@=?, %@=?, %@=? WHERE %@=?", kTable,
                    {kUrl, kRoomUrl, kLastUpdate, kCompletion, keyColumn}),
                {url, roomUrl, dateArgument(lastUpdateTime), completion, key});
}

bool QXRecordDao::updateWithID(std::int32_t id, const std::string& url, const std::string& roomUrl,
                               std::optional<qx::Date> lastUpdateTime, bool completion) {
  return updateWhere(kId, id, url, roomUrl, lastUpdateTime, completion);
}

bool QXRecordDao::updateWithGameID(const std::string& gameID, const std::string& url,
                                   const std::string& roomUrl,
                                   std::optional<qx::Date> lastUpdateTime, bool completion) {
  return updateWhere(kGameID, gameID, url, roomUrl, lastUpdateTime, completion);
}

// The only update that also rewrites create_time, matching rows by game_id.
bool QXRecordDao::updateWithGameID(const std::string& gameID, const std::string& url,
                                   const std::string& roomUrl,
                                   std::optional<qx::Date> lastUpdateTime,
                                   std::optional<qx::Date> createTime, bool completion) {
  return update(
      SQL("UPDATE %@ SET %@=?, %@=?, %@=?, %@=?, %@=? WHERE %@=?", kTable,
          {kUrl, kRoomUrl, kLastUpdate, kCreateTime, kCompletion, kGameID}),
      {url, roomUrl, dateArgument(lastUpdateTime), dateArgument(createTime), completion, gameID});
}

// Matches by game_id, not m_ID, and takes the overload without createTime, so the stored
// create_time stays and the record's own create time is not written.
bool QXRecordDao::updateWithRecord(const QXRecord& record) {
  return updateWithGameID(record.m_GameID, record.m_Url, record.m_Path, record.m_LastUpdateTime,
                          record.m_IsCompletion);
}

// One DELETE serves both keys; the id or game id is bound, the column name is not.
bool QXRecordDao::deleteWhere(const char* keyColumn, const qx::Value& key) {
  return update(SQL("DELETE FROM %@ WHERE %@ = ?", kTable, {keyColumn}), {key});
}

bool QXRecordDao::deleteWithID(std::int32_t id) { return deleteWhere(kId, id); }

bool QXRecordDao::deleteWithGameID(const std::string& gameID) {
  return deleteWhere(kGameID, gameID);
}
