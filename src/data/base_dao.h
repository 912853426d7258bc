#pragma once
// Common base of the access objects: each holds a connection of its own. Without a connection
// (the file could not be opened) every statement does nothing and reports failure.

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "data/sqlite/database.h"

class QXBaseDao {
 public:
  // The connection, null when the database could not be opened.
  const std::shared_ptr<qx::sqlite::Database>& db() const { return db_; }

  // The statement with the table name and then the column names put in place of its "%@"
  // markers, in order. Names only: values are always bound, never written into statements.
  static std::string SQL(std::string_view format, std::string_view table,
                         std::initializer_list<std::string_view> columns = {});

 protected:
  QXBaseDao();  // opens a connection of its own through a new QXDB
  explicit QXBaseDao(std::shared_ptr<qx::sqlite::Database> db) : db_(std::move(db)) {}

  bool update(const std::string& sql, const qx::sqlite::Arguments& arguments);
  bool connected();
  bool tableExists(std::string_view name);

 private:
  std::shared_ptr<qx::sqlite::Database> db_;
};
