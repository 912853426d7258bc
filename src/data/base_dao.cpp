/*
 * Base of the data access objects: it holds one database connection and fills statement templates
 * with table and column names. update, connected and tableExists each report failure when the
 * connection is null.
 */
#include "data/base_dao.h"

#include "data/db.h"

QXBaseDao::QXBaseDao() : db_(QXDB().getDatabase()) {}

// Example: SQL("SELECT * FROM %@ WHERE %@ = ?", "Cate", {"Identifier"}) gives "SELECT * FROM Cate
// WHERE Identifier = ?". Markers beyond the supplied names are replaced by nothing.
std::string QXBaseDao::SQL(std::string_view format, std::string_view table,
                           std::initializer_list<std::string_view> columns) {
  std::string out;
  const std::string_view* next = columns.begin();
  bool tableDone = false;
  size_t pos = 0;
  while (pos < format.size()) {
    size_t marker = format.find("%@", pos);
    out.append(format.substr(pos, marker == std::string_view::npos ? marker : marker - pos));
    if (marker == std::string_view::npos) break;
    if (!tableDone) {
      out.append(table);
      tableDone = true;
    } else if (next != columns.end()) {
      out.append(*next++);
    }
    pos = marker + 2;
  }
  return out;
}

bool QXBaseDao::update(const std::string& sql, const qx::sqlite::Arguments& arguments) {
  return db_ && db_->executeUpdate(sql, arguments).isOk();
}

bool QXBaseDao::connected() { return db_ && db_->isGood(); }

bool QXBaseDao::tableExists(std::string_view name) { return db_ && db_->tableExists(name); }
