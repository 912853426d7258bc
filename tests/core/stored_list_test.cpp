/*
 * Tests reading and writing stored record lists. Records are filtered by the version key they
 * carry, and a missing file reads as an empty list or a null value. Content that is not a list
 * fails to read as records. A writer killed mid-write leaves a whole list, either the old one or
 * the new one. readStoredRecords and readStoredValue return results whose truth tells whether the
 * read succeeded.
 */
#include "core/stored_list.h"

#include <gtest/gtest.h>

#include "core/atomic_file.h"
#include "core/property_list.h"
#include "support/kill_during_writes.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

// Builds a minimal record tagged with a version under kCurVersionKey.
Map record(std::int64_t version, std::string id) {
  return Map{{kCurVersionKey, version}, {"gameID", std::move(id)}};
}

TEST(StoredList, RecordsOfAnotherVersionAreSkipped) {
  test::TempDir dir;
  auto file = dir / "downloading.cfg";
  ASSERT_TRUE(writeStoredRecords(
      file, {record(2, "a"), record(1, "old"), record(2, "b"), Map{{"gameID", "none"}}}));
  auto records = readStoredRecords(file, 2);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0]["gameID"].asString(), "a");
  EXPECT_EQ((*records)[1]["gameID"].asString(), "b");
}

TEST(StoredList, MissingFileIsEmptyAndBrokenFileIsAnError) {
  test::TempDir dir;
  auto records = readStoredRecords(dir / "none.cfg", 1);
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->empty());
  // A missing file is not an error for either reader: records come back empty and the value comes
  // back null.
  auto value = readStoredValue(dir / "none.cfg");
  ASSERT_TRUE(value);
  EXPECT_TRUE(value->isNull());

  ASSERT_TRUE(writeFileAtomically(dir / "garbage.cfg", "not a list"));
  EXPECT_FALSE(readStoredRecords(dir / "garbage.cfg", 1));
  EXPECT_FALSE(readStoredValue(dir / "garbage.cfg"));
  ASSERT_TRUE(writeStoredValue(dir / "map.cfg", Map{{"a", 1}}));
  // A map stored as a value is a valid file but not a list. Reading it as records fails, while
  // reading it as a value returns the map unchanged.
  EXPECT_FALSE(readStoredRecords(dir / "map.cfg", 1));
  EXPECT_EQ(*readStoredValue(dir / "map.cfg"), Value(Map{{"a", 1}}));
}

// A process killed in the middle of rewriting a stored list leaves a whole list: one of the
// versions it wrote, never a broken file.
TEST(StoredList, KilledWriterLeavesOldOrNewList) {
  test::TempDir dir;
  auto file = dir / "Installing.cfg";
  // Each write is about 1 MB (20 records with 50000 bytes of padding each), so a kill can land
  // inside a write.
  std::string padding(50000, 'x');
  auto write = [&](int n) {
    std::vector<Map> records(20, Map{{kCurVersionKey, 1}, {"n", n}, {"pad", padding}});
    writeStoredRecords(file, records);
  };
  // Reads back the generation number n from the first record, or 0 when the file is unreadable or
  // empty.
  auto written = [&] {
    auto records = readStoredRecords(file, 1);
    return records && !records->empty() ? static_cast<int>((*records)[0]["n"].asInt()) : 0;
  };
  ASSERT_TRUE(test::killDuringWrites(write, written, 30));
  auto records = readStoredRecords(file, 1);
  ASSERT_TRUE(records) << records.status().message();
  ASSERT_EQ(records->size(), 20u);
  std::int64_t n = (*records)[0]["n"].asInt();
  // n must be the same in all 20 records, so no file mixes records from two different writes.
  EXPECT_GE(n, 30);
  for (const Map& r : *records) EXPECT_EQ(r.find("n")->asInt(), n);
}

}  // namespace
}  // namespace qx
