/*
 * Tests the SQLite wrapper directly. Each test opens a new database file in a temporary directory,
 * with statement caching on and a table t holding an integer key, a name and a number. The tests
 * cover binding errors, running a cached statement again inside its own rows, a closed handle, and
 * the DAO's SQL templating.
 */
#include <gtest/gtest.h>

#include "data/base_dao.h"
#include "data/sqlite/database.h"
#include "support/temp_dir.h"

namespace qx::sqlite {
namespace {

class SqliteLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Database::open(dir_ / "t.db");
    ASSERT_TRUE(opened) << opened.status().message();
    db_ = *opened;
    // Caching is switched on so that the reentrancy test exercises reuse of a cached statement.
    db_->setShouldCacheStatements(true);
    ASSERT_TRUE(
        db_->executeUpdate("CREATE TABLE t (id integer PRIMARY KEY, name text, n integer)"));
  }
  test::TempDir dir_;
  std::shared_ptr<Database> db_;
};

// Too few arguments, too many, an array that cannot be bound, and an unknown table must each make
// executeUpdate return false. The final row count of 0 shows that none of them inserted anything.
TEST_F(SqliteLayer, BindingErrorsAreReportedNotRun) {
  struct Case {
    const char* sql;
    Arguments arguments;
  };
  const Case cases[] = {
      {"INSERT INTO t (name, n) VALUES (?, ?)", {Value("only one")}},
      {"INSERT INTO t (name, n) VALUES (?, ?)", {Value("a"), Value(1), Value(2)}},
      {"INSERT INTO t (name, n) VALUES (?, ?)", {Value(Array{}), Value(1)}},
      {"INSERT INTO nowhere (x) VALUES (?)", {Value(1)}},
  };
  for (const auto& c : cases) EXPECT_FALSE(db_->executeUpdate(c.sql, c.arguments)) << c.sql;
  int rows = 0;
  EXPECT_TRUE(db_->executeQuery("SELECT * FROM t", {}, [&](const Statement&) { ++rows; }));
  EXPECT_EQ(rows, 0);
}

// The rows hold n values 0, 1 and 2. The outer query with n >= 1 yields row1 and row2, and for
// each of them the same SQL with n >= 2 yields row2. That gives row1, row2, row2, row2, which only
// holds if the running outer statement is not handed to the inner call.
TEST_F(SqliteLayer, ACachedStatementCanRunAgainInsideItsOwnRows) {
  const std::string insert = "INSERT INTO t (name, n) VALUES (?, ?)";
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(db_->executeUpdate(insert, {Value("row" + std::to_string(i)), Value(i)}));
  const std::string byN = "SELECT name FROM t WHERE n >= ? ORDER BY n";
  std::vector<std::string> seen;
  ASSERT_TRUE(db_->executeQuery(byN, {Value(1)}, [&](const Statement& outer) {
    seen.push_back(outer.stringForColumn("name"));
    db_->executeQuery(byN, {Value(2)}, [&](const Statement& inner) {
      seen.push_back(inner.stringForColumn("name"));
    });
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"row1", "row2", "row2", "row2"}));
}

// After close, isGood turns false, and both updates and table lookups report failure.
TEST_F(SqliteLayer, ClosedDatabaseFailsEveryStatement) {
  db_->close();
  EXPECT_FALSE(db_->isGood());
  EXPECT_FALSE(db_->executeUpdate("INSERT INTO t (name) VALUES (?)", {Value("x")}));
  EXPECT_FALSE(db_->tableExists("t"));
}

// Each %@ is filled in order, first with the table name and then with the names in the list.
TEST(DaoStatement, NamesFillTheMarkersInOrder) {
  EXPECT_EQ(QXBaseDao::SQL("UPDATE %@ SET %@=?, %@=? WHERE %@=?", "Cate", {"A", "B", "C"}),
            "UPDATE Cate SET A=?, B=? WHERE C=?");
  EXPECT_EQ(QXBaseDao::SQL("SELECT * FROM %@", "AppInfo"), "SELECT * FROM AppInfo");
}

}  // namespace
}  // namespace qx::sqlite
