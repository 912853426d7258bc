#pragma once
// One SQLite connection: open a file, run bound updates and queries, cache prepared statements.
// Thread-safe: the connection runs in SQLite's serialized mode and the statement cache has its
// own lock, so statements from several threads never share a prepared statement. Callers that
// need several statements to be atomic (a query then a write) hold a lock of their own.

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "data/sqlite/statement.h"

namespace qx::sqlite {

struct ConnectionDeleter {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionDeleter>;

class Database {
 public:
  // Opens the file, creating an empty database when there is none.
  static Result<std::shared_ptr<Database>> open(const std::filesystem::path& path);

  // Whether the connection is open and answers a query.
  bool isGood();
  bool tableExists(std::string_view name);
  // Runs a statement that yields no rows; ok when SQLite reported no error.
  Status executeUpdate(std::string_view sql, const Arguments& arguments = {});
  // Runs a query and calls onRow for each row, in order; the row is valid only during the call.
  Status executeQuery(std::string_view sql, const Arguments& arguments,
                      const std::function<void(const Statement& row)>& onRow);
  // Keeps prepared statements for reuse by their text (off until turned on).
  void setShouldCacheStatements(bool on);
  // Closes the connection; later statements fail. Called when no statement is running.
  void close();
  // Statements run on this connection so far (for diagnostics and benchmarks).
  std::uint64_t statementCount() const { return statementCount_; }

 private:
  explicit Database(ConnectionHandle handle) : handle_(std::move(handle)) {}
  Result<std::unique_ptr<Statement>> take(std::string_view sql);
  void giveBack(std::string_view sql, std::unique_ptr<Statement> statement);
  Status run(std::string_view sql, const Arguments& arguments,
             const std::function<void(const Statement&)>& onRow);

  std::atomic<std::uint64_t> statementCount_{0};
  std::mutex mutex_;  // guards everything below
  ConnectionHandle handle_;
  bool cacheStatements_ = false;
  std::map<std::string, std::vector<std::unique_ptr<Statement>>, std::less<>> cache_;
};

}  // namespace qx::sqlite
