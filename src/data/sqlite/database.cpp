/*
 * Wraps one SQLite connection opened in serialized mode and sends every statement through run().
 * run() takes a prepared statement from the per-text cache or prepares a new one, binds the
 * arguments, steps through the rows handing each to a callback, then gives the statement back.
 * take() and giveBack() hold mutex_ only around the cache, so two threads running the same text
 * get separate statements and never share one. A statement is kept for reuse only while caching is
 * on and the connection is open.
 */
#include "data/sqlite/database.h"

namespace qx::sqlite {

Result<std::shared_ptr<Database>> Database::open(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // Wrapped before rc is checked because SQLite may return a connection even when opening fails;
  // the deleter then closes it on every return path.
  ConnectionHandle handle(raw);
  if (rc != SQLITE_OK) {
    // The connection's own message is more specific when one exists; without a connection only the
    // result code can be described.
    return Status::error("sqlite: cannot open " + path.string() + ": " +
                             (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)),
                         rc);
  }
  // Two connections of this process (one per access object) share the file; a writer waits for
  // the other instead of failing at once.
  sqlite3_busy_timeout(raw, 5000);
  // The constructor is private, so the instance is built with new rather than make_shared.
  return std::shared_ptr<Database>(new Database(std::move(handle)));
}

Result<std::unique_ptr<Statement>> Database::take(std::string_view sql) {
  std::lock_guard lock(mutex_);
  if (!handle_) return Status::error("sqlite: the database is closed");
  // A cached statement is reused only when one is idle for this exact text; an empty vector means
  // all earlier ones are in use, so a fresh one is prepared.
  if (auto it = cache_.find(sql); it != cache_.end() && !it->second.empty()) {
    auto statement = std::move(it->second.back());
    it->second.pop_back();
    return statement;
  }
  sqlite3_stmt* raw = nullptr;
  const int rc =
      sqlite3_prepare_v2(handle_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  StatementHandle handle(raw);
  // SQL that holds no statement, such as empty text, prepares with SQLITE_OK but a null handle, so
  // it is treated as an error too.
  if (rc != SQLITE_OK || !raw) {
    return Status::error(
        "sqlite: cannot prepare \"" + std::string(sql) + "\": " + sqlite3_errmsg(handle_.get()),
        rc);
  }
  return std::make_unique<Statement>(std::move(handle));
}

void Database::giveBack(std::string_view sql, std::unique_ptr<Statement> statement) {
  // Reset runs outside the lock because this thread alone owns the statement until it is back in
  // the cache.
  statement->reset();
  std::lock_guard lock(mutex_);
  // With caching off or the connection closed, the statement is dropped here and its deleter
  // finalizes it.
  if (cacheStatements_ && handle_) cache_[std::string(sql)].push_back(std::move(statement));
}

Status Database::run(std::string_view sql, const Arguments& arguments,
                     const std::function<void(const Statement&)>& onRow) {
  auto taken = take(sql);
  if (!taken) return taken.status();
  auto statement = std::move(*taken);
  // Counted only after take() succeeds, so a statement that fails to prepare is not counted, but
  // one that fails to bind is.
  ++statementCount_;
  Status status = statement->bind(arguments);
  if (status) {
    // step() returns false both at the end and on error; the status read afterwards tells the two
    // apart.
    while (statement->step()) {
      if (onRow) onRow(*statement);
    }
    status = statement->status();
  }
  // Given back on the success and failure paths alike, after reset clears its cursor and status.
  giveBack(sql, std::move(statement));
  return status;
}

Status Database::executeUpdate(std::string_view sql, const Arguments& arguments) {
  return run(sql, arguments, nullptr);
}

Status Database::executeQuery(std::string_view sql, const Arguments& arguments,
                              const std::function<void(const Statement& row)>& onRow) {
  return run(sql, arguments, onRow);
}

bool Database::isGood() {
  // Fails on a closed connection, because take() refuses to prepare without a handle.
  return executeQuery("SELECT name FROM sqlite_master WHERE type='table'", {}, nullptr).isOk();
}

bool Database::tableExists(std::string_view name) {
  bool found = false;
  // The name is compared case-insensitively, and any error reads as not found.
  executeQuery("SELECT name FROM sqlite_master WHERE type='table' AND lower(name) = lower(?)",
               {Value(name)}, [&](const Statement&) { found = true; });
  return found;
}

void Database::setShouldCacheStatements(bool on) {
  std::lock_guard lock(mutex_);
  cacheStatements_ = on;
  // Turning caching off finalizes every idle statement; statements that are taken right now are
  // finalized when giveBack() drops them.
  if (!on) cache_.clear();
}

void Database::close() {
  std::lock_guard lock(mutex_);
  cache_.clear();
  handle_.reset();
}

}  // namespace qx::sqlite
