#pragma once
// The "Cate" table: bundle identifier -> portal game, category and kind. Called from background
// queues (classification, update engine, synchronisation, bridge). mutex_ serialises every
// statement; insertOrUpdateWithRecord holds it across its query and its write, so two writers of
// one identifier never both insert.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "data/app_cate_record.h"
#include "data/base_dao.h"

class QXCateRecordDao : public QXBaseDao {
 public:
  // The process-wide instance over "Zanbo.db" of the documents directory; created on first use.
  static QXCateRecordDao& sharedCateRecordDao();
  // An access object over a given connection (the build tool that prepares the database);
  // creates the table when missing.
  explicit QXCateRecordDao(std::shared_ptr<qx::sqlite::Database> db);

  // The last row of the identifier, or none.
  std::optional<QXAppCateRecord> queryCateRecord(const std::string& identifier);
  // The same, telling a failed query (no database, an SQL error) from a missing row.
  qx::Result<std::optional<QXAppCateRecord>> findCateRecord(const std::string& identifier);
  bool insertWithRecord(const QXAppCateRecord& record);
  bool updateWithRecord(const QXAppCateRecord& record);
  // Updates the identifier's row when there is one, else inserts; true when the write succeeded.
  bool insertOrUpdateWithRecord(const QXAppCateRecord& record);
  bool isDBConnect();
  bool isTableExist(std::string_view name);
  bool creatDefaultTable();

 private:
  QXCateRecordDao();
  void createTableIfMissing();
  qx::Result<std::optional<QXAppCateRecord>> queryLocked(const std::string& identifier);
  bool insertLocked(const QXAppCateRecord& record);
  bool updateLocked(const QXAppCateRecord& record);

  std::mutex mutex_;
};
