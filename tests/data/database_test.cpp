/*
 * Tests the category and package record stores over SQLite inside the DataTest sandbox. The
 * category store is reached through the shared sharedCateRecordDao, and tests that swap in another
 * bundle call useBundle before first touching it. The tests check the prepared database against
 * its text source and against the portal catalogue. They also cover the one-time copy of the
 * prepared file, the empty-table fallback when no prepared file exists, concurrent upserts, and a
 * database path that cannot be opened. The last two cover line filtering in the text import and a
 * round trip through every package-record statement.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/cate_record_dao.h"
#include "data/data_fixture.h"
#include "data/db.h"
#include "data/record_dao.h"
#include "data/txt_to_sqlite.h"
#include "portal/catalogue.h"

namespace fs = std::filesystem;

namespace qx::test {
namespace {

// Reads in binary mode so carriage returns survive into the text. A file that cannot be opened
// yields an empty string rather than an error.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Splits on every comma, with no quoting. A trailing comma adds no empty last field because
// getline stops at end of stream, so "a,b," gives two fields while "a,,b" gives three. A carriage
// return stays in the last field.
std::vector<std::string> splitLine(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
  return fields;
}

// Starts at -1 so that a query that fails or returns no row is told apart from a real count of 0.
// The table name is pasted into the SQL, so only names from test code belong here.
std::int64_t countRows(QXBaseDao& dao, const std::string& table) {
  std::int64_t count = -1;
  dao.db()->executeQuery("SELECT count(*) AS n FROM " + table, {},
                         [&](const sqlite::Statement& row) { count = row.intForColumn("n"); });
  return count;
}

class CategoryDatabase : public DataTest {
 protected:
  // Used as a bundle root that holds no prepared database, which forces the store to build an
  // empty table.
  TempDir empty_;  // a bundle without a prepared database
};

// Each line of apps.txt with exactly five comma fields must come back as an equal record, and
// lines of any other shape are skipped. The count of checked lines must be above zero so that an
// empty source cannot pass. An unknown identifier and one shaped like injected SQL must both find
// nothing.
TEST_F(CategoryDatabase, PreparedDatabaseAnswersEveryIdentifierOfItsTextSource) {
  auto& dao = QXCateRecordDao::sharedCateRecordDao();
  ASSERT_TRUE(dao.isDBConnect());
  ASSERT_TRUE(fs::exists(documents() / "Zanbo.db"));

  std::stringstream source(readText(builtBundle() / "apps.txt"));
  int checked = 0;
  for (std::string line; std::getline(source, line);) {
    auto fields = splitLine(line);
    if (fields.size() != 5) continue;
    auto record = dao.queryCateRecord(fields[0]);
    ASSERT_TRUE(record) << fields[0];
    // Field order in the text file matches the record's constructor: identifier, category id,
    // category name, game id, then the numeric application type.
    EXPECT_EQ(*record,
              (QXAppCateRecord{fields[0], fields[1], fields[2], fields[3], std::stoi(fields[4])}));
    ++checked;
  }
  EXPECT_GT(checked, 0);
  EXPECT_FALSE(dao.queryCateRecord("com.example.unknown"));
  EXPECT_FALSE(dao.queryCateRecord("' OR 1=1 --"));
}

// The shipped rows follow the portal's catalogue: every game with a category is known.
TEST_F(CategoryDatabase, PreparedDatabaseKnowsEveryCategorisedGameOfTheCatalogue) {
  // Category 0 marks an uncategorised game, which has no row. Each expected record writes its
  // category id and game id as decimal strings, takes the name from the catalogue, and narrows the
  // game type to a 32-bit integer.
  auto catalogue = portal::Catalogue::load(portal::Catalogue::defaultPath());
  ASSERT_TRUE(catalogue) << catalogue.status().message();
  auto& dao = QXCateRecordDao::sharedCateRecordDao();
  for (const auto& game : catalogue->games()) {
    if (game.categoryId == 0) continue;
    EXPECT_EQ(dao.queryCateRecord(game.bundleId),
              (QXAppCateRecord{game.bundleId, std::to_string(game.categoryId),
                               catalogue->categoryName(game.categoryId),
                               std::to_string(game.gameId), static_cast<std::int32_t>(game.type)}));
  }
}

// The first connection writes a row that the prepared file does not contain, then closes. The
// second connection must still see that row, which shows the prepared copy is not repeated once a
// database exists.
TEST_F(CategoryDatabase, PreparedDatabaseIsCopiedOnceAndNeverOverRowsWrittenSince) {
  QXDB first;
  ASSERT_TRUE(first.initDatabase());
  QXCateRecordDao written(first.getDatabase());
  const QXAppCateRecord mine{"com.example.mine", "9", "Mine", "9009", 0};
  ASSERT_TRUE(written.insertWithRecord(mine));
  first.closeDatabase();

  QXDB second;
  ASSERT_TRUE(second.initDatabase());
  EXPECT_EQ(QXCateRecordDao(second.getDatabase()).queryCateRecord(mine.identifier), mine);
  // The copy goes through a temporary file; none is left beside the database.
  int files = 0;
  // Any entry other than the database file, such as a leftover temporary copy, raises the count
  // above zero.
  for (const auto& entry : fs::directory_iterator(documents()))
    files += entry.path().filename() != "Zanbo.db";
  EXPECT_EQ(files, 0);
}

// The bundle is swapped before the store is first used, so no prepared file is found. countRows
// must then return 0, not -1, and the new table must accept and return a record.
TEST_F(CategoryDatabase, WithoutPreparedCopyAnEmptyTableIsCreated) {
  useBundle(empty_.path());
  auto& dao = QXCateRecordDao::sharedCateRecordDao();
  ASSERT_TRUE(dao.isDBConnect());
  EXPECT_TRUE(dao.isTableExist("Cate"));
  EXPECT_EQ(countRows(dao, "Cate"), 0);
  EXPECT_TRUE(dao.insertWithRecord({"com.example.a", "1", "A", "1", 1}));
  EXPECT_TRUE(dao.queryCateRecord("com.example.a"));
}

// Four threads each make 25 upserts on one identifier, 100 calls in all, and exactly one row must
// remain. A final upsert must then replace every field of that row.
TEST_F(CategoryDatabase, InsertOrUpdateKeepsOneRowPerIdentifierEvenWithConcurrentWriters) {
  auto& dao = QXCateRecordDao::sharedCateRecordDao();
  const std::string id = "com.example.race";
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&dao, &id, t] {
      for (int i = 0; i < 25; ++i)
        dao.insertOrUpdateWithRecord({id, std::to_string(t), "Cat", std::to_string(i), t});
    });
  }
  for (auto& writer : writers) writer.join();
  std::int64_t rows = 0;
  dao.db()->executeQuery("SELECT count(*) AS n FROM Cate WHERE Identifier = ?", {id},
                         [&](const sqlite::Statement& row) { rows = row.intForColumn("n"); });
  EXPECT_EQ(rows, 1);

  const QXAppCateRecord changed{id, "7", "Changed", "777", 1};
  EXPECT_TRUE(dao.insertOrUpdateWithRecord(changed));
  EXPECT_EQ(dao.queryCateRecord(id), changed);
}

TEST_F(CategoryDatabase, UnopenableDatabaseMakesEveryStatementANoOp) {
  // A directory at the database path makes opening fail. Every statement must then report failure
  // or absence rather than throw.
  fs::create_directories(documents() / "Zanbo.db");  // a directory where the file should be
  auto& dao = QXCateRecordDao::sharedCateRecordDao();
  EXPECT_FALSE(dao.isDBConnect());
  EXPECT_FALSE(dao.insertWithRecord({"com.example.a", "1", "A", "1", 1}));
  EXPECT_FALSE(dao.updateWithRecord({"com.example.a", "1", "A", "1", 1}));
  EXPECT_FALSE(dao.queryCateRecord("com.example.a"));
}

// Tracing the text: "four" has four fields and is skipped. "five" ends in CRLF yet parses its type
// as 1, so the carriage return is stripped. "six" has six fields and is skipped, and the blank
// line is skipped. "last" has five fields with a non-numeric type and is imported with type 0.
// That gives 2 imported rows.
TEST_F(CategoryDatabase, TextImportTakesOnlyLinesOfFiveFields) {
  useBundle(empty_.path());
  auto& dao = QXCateRecordDao::sharedCateRecordDao();
  const std::string text =
      "com.example.four,1,A,100\n"
      "com.example.five,2,B,200,1\r\n"
      "com.example.six,3,C,300,0,extra\n"
      "\n"
      "com.example.last,4,D,400,x";
  EXPECT_EQ(QXTxtToSQLite::importText(text, dao), 2);
  EXPECT_FALSE(dao.queryCateRecord("com.example.four"));
  EXPECT_FALSE(dao.queryCateRecord("com.example.six"));
  EXPECT_EQ(dao.queryCateRecord("com.example.five"),
            (QXAppCateRecord{"com.example.five", "2", "B", "200", 1}));
  EXPECT_EQ(dao.queryCateRecord("com.example.last")->appType, 0);
}

// insertWithGameID takes the update time before the creation time. A record inserted with defaults
// has no creation time and is not complete. resultSet returns rows in insertion order, so g1 comes
// first.
TEST_F(CategoryDatabase, PackageRecordsRoundTripThroughEveryStatement) {
  auto& dao = QXRecordDao::sharedRecordDao();
  ASSERT_TRUE(dao.isDBConnect());
  const Date created{1.6e9}, updated{1.7e9};
  ASSERT_TRUE(dao.insertWithGameID("g1", "http://a/1", "http://room/1", updated, created, true));
  QXRecord second;
  second.m_GameID = "g2";
  second.m_Url = "http://a/2";
  ASSERT_TRUE(dao.insertWithRecord(second));

  auto rows = dao.resultSet();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].m_GameID, "g1");
  EXPECT_EQ(rows[0].m_Path, "http://room/1");
  EXPECT_EQ(rows[0].m_CreateTime, created);
  EXPECT_EQ(rows[0].m_LastUpdateTime, updated);
  EXPECT_TRUE(rows[0].m_IsCompletion);
  EXPECT_FALSE(rows[1].m_CreateTime);
  EXPECT_FALSE(rows[1].m_IsCompletion);

  // updateWithID passes no date and must leave the URL and completion flag changed.
  // updateWithGameID must replace the creation time with the second date it is given.
  EXPECT_TRUE(dao.updateWithID(rows[1].getID(), "http://b/2", "r2", std::nullopt, true));
  EXPECT_TRUE(dao.updateWithGameID("g1", "http://b/1", "r1", Date{1.8e9}, Date{1.5e9}, false));
  rows = dao.resultSet();
  EXPECT_EQ(rows[1].m_Url, "http://b/2");
  EXPECT_TRUE(rows[1].m_IsCompletion);
  EXPECT_EQ(rows[0].m_CreateTime, Date{1.5e9});
  EXPECT_FALSE(rows[0].m_IsCompletion);

  // Rows can be deleted by game id or by row id, and the set must end empty.
  EXPECT_TRUE(dao.deleteWithGameID("g1"));
  EXPECT_TRUE(dao.deleteWithID(rows[1].getID()));
  EXPECT_TRUE(dao.resultSet().empty());
}

}  // namespace
}  // namespace qx::test
