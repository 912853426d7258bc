/*
 * Binds Value arguments to a prepared statement's placeholders, steps it row by row, and reads
 * columns of the current row by name. status_ holds the outcome of the last bind or step: after a
 * failed bind, step() returns false without calling SQLite, and reset() clears it for the next
 * run. Column names are resolved on the first lookup into columns_, which stays valid while a
 * cached statement is reused.
 */
#include "data/sqlite/statement.h"

namespace qx::sqlite {

Statement::Statement(StatementHandle handle) : handle_(std::move(handle)) {}

// The message is read from the connection that owns the statement, so it describes the most recent
// failure on that connection.
Status Statement::fail(int code) {
  status_ = Status::error(
      std::string("sqlite: ") + sqlite3_errmsg(sqlite3_db_handle(handle_.get())), code);
  return status_;
}

namespace {

// Placeholder indexes start at 1. SQLITE_MISMATCH is returned for kinds that have no SQLite
// storage, so bind() can report them apart from real binding errors.
int bindOne(sqlite3_stmt* stmt, int index, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null:
      return sqlite3_bind_null(stmt, index);
    case Value::Kind::Bool:
      return sqlite3_bind_int(stmt, index, value.asBool() ? 1 : 0);
    case Value::Kind::Int:
      return sqlite3_bind_int64(stmt, index, value.asInt());
    case Value::Kind::Real:
      return sqlite3_bind_double(stmt, index, value.asReal());
    case Value::Kind::Date:
      // Stored as real seconds since 1970; dateForColumn reads the same column back as a double.
      return sqlite3_bind_double(stmt, index, value.date().secondsSince1970);
    case Value::Kind::String: {
      const std::string text = value.asString();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because text is a local
      // that is destroyed when this function returns.
      return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
    }
    default:
      return SQLITE_MISMATCH;
  }
}

}  // namespace

Status Statement::bind(const Arguments& arguments) {
  sqlite3_stmt* stmt = handle_.get();
  // Cleared first so that a bind stopping partway leaves the later placeholders NULL instead of
  // holding values from the statement's previous run.
  sqlite3_clear_bindings(stmt);
  const int expected = sqlite3_bind_parameter_count(stmt);
  // For example, SQL with three "?" given two arguments fails here before anything is bound.
  if (expected != static_cast<int>(arguments.size())) {
    status_ = Status::error("sqlite: the statement takes " + std::to_string(expected) +
                            " arguments, " + std::to_string(arguments.size()) + " given");
    return status_;
  }
  for (int i = 0; i < expected; ++i) {
    if (int rc = bindOne(stmt, i + 1, arguments[static_cast<size_t>(i)]); rc != SQLITE_OK) {
      // A mismatch gets its own message because the connection's error text would not describe it.
      if (rc == SQLITE_MISMATCH) {
        status_ = Status::error("sqlite: argument " + std::to_string(i + 1) +
                                " has a kind that cannot be stored");
        return status_;
      }
      return fail(rc);
    }
  }
  status_ = Status::ok();
  return status_;
}

bool Statement::step() {
  // An earlier bind or step error stops stepping, so run() sees no rows and returns that status.
  if (!status_.isOk()) return false;
  const int rc = sqlite3_step(handle_.get());
  if (rc == SQLITE_ROW) return true;
  // SQLITE_DONE ends the rows without an error; any other code is recorded in status_.
  if (rc != SQLITE_DONE) fail(rc);
  return false;
}

void Statement::reset() {
  sqlite3_reset(handle_.get());
  status_ = Status::ok();
}

std::optional<int> Statement::columnIndex(std::string_view name) const {
  // Names are read from SQLite only once per statement. When two columns share a name, emplace
  // keeps the first one.
  if (columns_.empty()) {
    const int count = sqlite3_column_count(handle_.get());
    for (int i = 0; i < count; ++i) columns_.emplace(sqlite3_column_name(handle_.get(), i), i);
  }
  auto it = columns_.find(std::string(name));
  if (it == columns_.end()) return std::nullopt;
  return it->second;
}

bool Statement::columnIsNull(std::string_view name) const {
  auto index = columnIndex(name);
  // A column that does not exist counts as null.
  return !index || sqlite3_column_type(handle_.get(), *index) == SQLITE_NULL;
}

std::string Statement::stringForColumn(std::string_view name) const {
  auto index = columnIndex(name);
  if (!index) return {};
  const auto* text = sqlite3_column_text(handle_.get(), *index);
  // SQL NULL yields a null pointer and reads as an empty string. The byte count is taken after the
  // text so that it measures that text, and embedded zero bytes are kept.
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(handle_.get(), *index)));
}

std::int64_t Statement::intForColumn(std::string_view name) const {
  auto index = columnIndex(name);
  return index ? sqlite3_column_int64(handle_.get(), *index) : 0;
}

std::optional<Date> Statement::dateForColumn(std::string_view name) const {
  // columnIsNull has already confirmed that the column exists, so the index dereferenced below is
  // always set.
  if (columnIsNull(name)) return std::nullopt;
  return Date{sqlite3_column_double(handle_.get(), *columnIndex(name))};
}

}  // namespace qx::sqlite
