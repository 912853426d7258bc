#include "core/journaled_array_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/atomic_file.h"
#include "core/stored_list.h"
#include "support/kill_during_writes.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

Value item(int id, std::string text = "x") { return Map{{"id", id}, {"text", std::move(text)}}; }

Value list(std::initializer_list<Value> items) { return Array(items); }

ino_t inode(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// What a fresh reader finds: the file with its journal applied.
Value reread(const std::filesystem::path& file) {
  JournaledArrayFile reader(file);
  EXPECT_TRUE(reader.load());
  return reader.stored();
}

class JournaledArrayFileTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return dir_ / "list.cfg"; }
  std::uint64_t journalSize() const {
    return std::filesystem::file_size(dir_ / "list.cfg.journal");
  }

  test::TempDir dir_;
  JournaledArrayFile stored_{file()};
};

TEST_F(JournaledArrayFileTest, ChangesGoToTheJournalAndReadBackInOrder) {
  ASSERT_TRUE(stored_.load());
  ASSERT_TRUE(stored_.save(list({item(1), item(2), item(3), item(4)})));
  const ino_t first = inode(file());
  const std::string firstBytes = *readFile(file());
  const Value steps[] = {
      list({item(1), item(2), item(3), item(4), item(5)}),                 // appended
      list({item(1), item(2, "y"), item(3), item(4), item(5)}),            // changed in the middle
      list({item(1, "y"), item(2, "y"), item(3), item(4), item(5, "y")}),  // far apart
      list({item(1, "y"), item(2, "y"), item(4), item(5, "y")}),           // removed
      list({item(0), item(1, "y"), item(2, "y"), item(4), item(5, "y")}),  // put first
      list({item(4), item(0)}),                                            // mostly gone
      list({}),
      list({item(9)}),
  };
  for (const Value& step : steps) {
    ASSERT_TRUE(stored_.save(step));
    EXPECT_EQ(reread(file()), step);
  }
  EXPECT_EQ(inode(file()), first) << "the file itself was not rewritten";
  EXPECT_EQ(*readFile(file()), firstBytes);

  const auto size = journalSize();
  ASSERT_TRUE(stored_.save(steps[std::size(steps) - 1]));
  EXPECT_EQ(journalSize(), size) << "saving what is stored writes nothing";
}

TEST_F(JournaledArrayFileTest, FoldLeavesTheFileAloneHoldingTheListAndIsSkippedWhenNothingChanged) {
  ASSERT_TRUE(stored_.save(list({item(1), item(2)})));
  const ino_t unchanged = inode(file());
  ASSERT_TRUE(stored_.fold());
  EXPECT_EQ(inode(file()), unchanged) << "a journal without entries is not folded";

  ASSERT_TRUE(stored_.save(list({item(1), item(2, "y")})));
  ASSERT_TRUE(stored_.fold());
  EXPECT_NE(inode(file()), unchanged);
  EXPECT_EQ(*readStoredValue(file()), list({item(1), item(2, "y")})) << "read without the journal";
  EXPECT_EQ(std::filesystem::status(dir_ / "list.cfg.journal").permissions(),
            std::filesystem::status(file()).permissions())
      << "the journal holds the same records as the file";
  const ino_t folded = inode(file());
  const auto size = journalSize();
  ASSERT_TRUE(stored_.fold());
  EXPECT_EQ(inode(file()), folded);
  EXPECT_EQ(journalSize(), size);
}

TEST_F(JournaledArrayFileTest, JournalIsFoldedOnceItOutgrowsTheFile) {
  const std::string text(4000, 'z');
  Array items;
  for (int i = 0; i < 10; ++i) items.push_back(item(i, text));
  ASSERT_TRUE(stored_.save(items));
  int rewrites = 0;
  ino_t last = inode(file());
  for (int n = 0; n < 100; ++n) {
    items[n % 10] = item(n, text);
    ASSERT_TRUE(stored_.save(items));
    if (inode(file()) != last) ++rewrites;
    last = inode(file());
  }
  EXPECT_EQ(reread(file()), Value(items));
  // 100 entries of 4 KB, folded at 64 KB: every 17 or so.
  EXPECT_GE(rewrites, 4);
  EXPECT_LE(rewrites, 8);
  EXPECT_LE(journalSize(), 64u << 10);
}

// An append cut short by a crash, or damaged later, ends the journal: the changes before it
// stand, and the next save rewrites the file whole rather than append after the damage.
TEST_F(JournaledArrayFileTest, DamagedEndOfTheJournalKeepsTheChangesBeforeIt) {
  const Value before = list({item(1), item(2)});
  const Value after = list({item(1), item(2, "y")});
  ASSERT_TRUE(stored_.save(list({item(1)})));
  ASSERT_TRUE(stored_.save(before));
  const auto whole = journalSize();
  ASSERT_TRUE(stored_.save(after));
  const std::string fileBytes = *readFile(file());
  const std::string journal = *readFile(dir_ / "list.cfg.journal");
  ASSERT_GT(journal.size(), whole);

  std::vector<std::pair<std::string, std::string>> damaged;
  for (std::size_t cut = whole + 1; cut < journal.size(); cut += 7)
    damaged.emplace_back("cut at " + std::to_string(cut), journal.substr(0, cut));
  for (std::size_t at : {whole, whole + 4, whole + 12, journal.size() - 1}) {
    std::string flipped = journal;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x40);
    damaged.emplace_back("byte flipped at " + std::to_string(at), flipped);
  }
  damaged.emplace_back("zeros after the end", journal + std::string(512, '\0'));
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(writeFileAtomically(file(), fileBytes));
    ASSERT_TRUE(writeFileAtomically(dir_ / "list.cfg.journal", bytes));
    JournaledArrayFile reader(file());
    ASSERT_TRUE(reader.load());
    EXPECT_EQ(reader.stored(), name.starts_with("zeros") ? after : before);
    const ino_t old = inode(file());
    const Value next = list({item(3)});
    ASSERT_TRUE(reader.save(next));
    EXPECT_NE(inode(file()), old) << "rewritten whole";
    EXPECT_EQ(reread(file()), next);
  }
}

// A file rewritten since its journal was written (by hand, or by a fold that was killed before it
// could start the journal afresh) already holds what it should: the journal no longer applies.
TEST_F(JournaledArrayFileTest, JournalOfAnEarlierFileIsIgnored) {
  ASSERT_TRUE(stored_.save(list({item(1)})));
  ASSERT_TRUE(stored_.save(list({item(1), item(2)})));
  const std::string journal = *readFile(dir_ / "list.cfg.journal");
  ASSERT_TRUE(stored_.fold());
  ASSERT_TRUE(writeFileAtomically(dir_ / "list.cfg.journal", journal));
  EXPECT_EQ(reread(file()), list({item(1), item(2)}));

  ASSERT_TRUE(writeStoredValue(file(), list({item(7)})));
  EXPECT_EQ(reread(file()), list({item(7)}));
}

// The list of the nth save: its length changes every third save, a third of its items change at
// each, and the last item names the save.
Value nthList(int n) {
  static const std::string text(2000, 'p');
  Array items;
  const int size = 10 + (n / 3) % 2;
  for (int i = 0; i + 1 < size; ++i) items.push_back(item(i % 3 == n % 3 ? n : i, text));
  items.push_back(Map{{"save", n}});
  return items;
}

// A process killed at any point of its saves, appends and folds alike, leaves one whole list
// that it saved, never a mixture.
TEST_F(JournaledArrayFileTest, KilledWriterLeavesAListItSaved) {
  auto save = [&](int n) { (void)stored_.save(nthList(n)); };
  auto saved = [&] {
    JournaledArrayFile reader(file());
    if (!reader.load() || reader.stored().array().empty()) return 0;
    return static_cast<int>(reader.stored().array().back()["save"].asInt());
  };
  ASSERT_TRUE(test::killDuringWrites(save, saved, 200));
  const Value found = reread(file());
  ASSERT_TRUE(found.isArray() && !found.array().empty());
  const int n = static_cast<int>(found.array().back()["save"].asInt());
  EXPECT_GE(n, 200);
  EXPECT_EQ(found, nthList(n));
}

}  // namespace
}  // namespace qx
