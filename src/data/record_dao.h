#pragma once
// The "AppInfo" table of package records. Its connection is thread-safe statement by statement;
// no sequence of statements here needs to be atomic, so there is no lock of its own.

#include <optional>
#include <string>
#include <vector>

#include "data/base_dao.h"
#include "data/record.h"

class QXRecordDao : public QXBaseDao {
 public:
  // The process-wide instance; creates the table when missing.
  static QXRecordDao& sharedRecordDao();

  // Every row, in table order.
  std::vector<QXRecord> resultSet();
  bool insertWithGameID(const std::string& gameID, const std::string& url,
                        const std::string& roomUrl, std::optional<qx::Date> lastUpdateTime,
                        std::optional<qx::Date> createTime, bool completion);
  bool insertWithRecord(const QXRecord& record);
  bool updateWithID(std::int32_t id, const std::string& url, const std::string& roomUrl,
                    std::optional<qx::Date> lastUpdateTime, bool completion);
  bool updateWithGameID(const std::string& gameID, const std::string& url,
                        const std::string& roomUrl, std::optional<qx::Date> lastUpdateTime,
                        bool completion);
  bool updateWithGameID(const std::string& gameID, const std::string& url,
                        const std::string& roomUrl, std::optional<qx::Date> lastUpdateTime,
                        std::optional<qx::Date> createTime, bool completion);
  bool updateWithRecord(const QXRecord& record);
  bool deleteWithID(std::int32_t id);
  bool deleteWithGameID(const std::string& gameID);
  bool creatDefaultTable();
  bool isDBConnect() { return connected(); }

 private:
  QXRecordDao();
  bool updateWhere(const char* keyColumn, const qx::Value& key, const std::string& url,
                   const std::string& roomUrl, std::optional<qx::Date> lastUpdateTime,
                   bool completion);
  bool deleteWhere(const char* keyColumn, const qx::Value& key);
};
