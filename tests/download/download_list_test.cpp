/*
 * Exercises DownloadList, the engine's in-memory queue backed by a journaled file. load merges
 * what the file holds into the list, while put, remove, find and indexOf keep one record per
 * gameID in order. Writes are held back during a batch unless writeIgnoringBatch is used, progress
 * is written through writeIfDue at most once a second, and writeAndFold leaves the whole queue in
 * the file. The tests also cover damaged or foreign files, which must never be overwritten by an
 * empty list.
 */
#include "apps/download_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/atomic_file.h"
#include "core/journaled_array_file.h"
#include "core/stored_list.h"
#include "support/temp_dir.h"

namespace {

// Builds a bare record with the given gameID (possibly absent) and a loopback URL.
QXDownloadRecordPtr record(std::optional<std::string> gameID,
                           std::string url = "http://127.0.0.1/a.ipa") {
  auto r = std::make_shared<QXDownloadRecord>();
  r->gameID.set(std::move(gameID));
  r->url.set(std::move(url));
  return r;
}

std::vector<std::optional<std::string>> gameIDs(const std::vector<QXDownloadRecordPtr>& records) {
  std::vector<std::optional<std::string>> ids;
  for (const auto& r : records) ids.push_back(r->gameID.get());
  return ids;
}

class DownloadListTest : public ::testing::Test {
 protected:
  void store(const std::vector<QXDownloadRecordPtr>& records) {
    std::vector<qx::Map> stored;
    for (const auto& r : records) stored.push_back(r->encode());
    ASSERT_TRUE(qx::writeStoredRecords(file(), stored));
  }
  std::filesystem::path file() const { return dir_ / "downloading.cfg"; }
  // As the next start finds them: the file with its journal applied.
  std::vector<std::optional<std::string>> storedIDs() const {
    qx::JournaledArrayFile stored(file());
    EXPECT_TRUE(stored.load());
    std::vector<std::optional<std::string>> ids;
    // Reads gameID straight from each stored map, so records without one show up as nullopt
    // instead of being skipped.
    for (const auto& item : stored.stored().array()) ids.push_back(item["gameID"].stringValue());
    return ids;
  }

  qx::test::TempDir dir_;
  // Declared after dir_, so file() already has a directory when the list is built.
  qx::DownloadList list_{file()};
};

TEST_F(DownloadListTest, LoadAppendsUnseenRecordsPausedInFileOrderAndReturnsTheWholeFile) {
  auto running = record("b_1");
  running->dowloadState = QXDownloadStateStarted;
  // A record put before loading stands for a download that is already running.
  list_.put(running);
  store({record("a_1"), record("b_1"), record(std::nullopt), record("c_1")});

  // load returns all four file records, including the one without a gameID, but appends only a_1
  // and c_1 after b_1: the ID-less record is skipped and the known one is kept.
  auto loaded = list_.load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(gameIDs(*loaded),
            (std::vector<std::optional<std::string>>{"a_1", "b_1", std::nullopt, "c_1"}));
  EXPECT_EQ(gameIDs(list_.records()),
            (std::vector<std::optional<std::string>>{"b_1", "a_1", "c_1"}));
  EXPECT_EQ(list_.find("b_1"), running) << "a record already in the list is kept";
  EXPECT_EQ(running->dowloadState, QXDownloadStateStarted);
  for (const char* id : {"a_1", "c_1"})
    EXPECT_EQ(list_.find(id)->dowloadState, QXDownloadStatePaused);

  // Loading again must not add duplicates: the size stays 3.
  list_.load();  // loading again (each activation) adds nothing
  EXPECT_EQ(list_.size(), 3u);
}

TEST_F(DownloadListTest, MissingFileLoadsAsNothing) {
  EXPECT_FALSE(list_.load());
  EXPECT_EQ(list_.size(), 0u);
}

// A damaged file is set aside beside the queue (not overwritten later); a file of another version
// is kept until the list changes.
TEST_F(DownloadListTest, UnreadableFileLoadsEmptyAndIsNeverLostSilently) {
  std::string valid;
  {
    // The bytes of a valid file are kept, so the truncated case can cut them in half.
    store({record("a_1"), record("b_1")});
    valid = *qx::readFile(file());
  }
  qx::Map foreign = record("x_1")->encode();
  // CUR_VERSION 3 marks the record as coming from another format version.
  foreign.set("CUR_VERSION", 3);
  std::vector<qx::Map> foreignList{foreign};

  struct Case {
    const char* name;
    std::function<void()> make;
    bool setAside;
  } cases[] = {
      {"garbage",
       [&] { ASSERT_TRUE(qx::writeFileAtomically(file(), "not a property list at all")); }, true},
      {"truncated",
       [&] { ASSERT_TRUE(qx::writeFileAtomically(file(), valid.substr(0, valid.size() / 2))); },
       true},
      {"not a list",
       [&] {
         ASSERT_TRUE(qx::writeStoredValue(file(), qx::Value(qx::Map{{"a", 1}})));
       },
       true},
      {"another version", [&] { ASSERT_TRUE(qx::writeStoredRecords(file(), foreignList)); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::filesystem::path> previous;
    // Every file is cleared before each case, so no earlier case's set-aside copies are counted.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      previous.push_back(entry.path());
    for (const auto& path : previous) std::filesystem::remove(path);
    qx::DownloadList list(file());
    c.make();
    std::string before = *qx::readFile(file());
    auto loaded = list.load();
    EXPECT_EQ(list.size(), 0u);
    if (loaded) {
      // A file of another version still returns its records, and they decode with no gameID, so
      // none is taken into the list.
      EXPECT_EQ(loaded->at(0)->gameID.get(), std::nullopt);
    }

    // Writing the still-empty list must set a damaged file aside, under a name beginning
    // "downloading.cfg.damaged-" with its bytes unchanged, and must leave a foreign file exactly
    // as it was.
    list.write();  // e.g. the queue became empty, or the client resigned
    list.writeIgnoringBatch();
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().filename().string().starts_with("downloading.cfg.damaged-"))
        aside.push_back(*qx::readFile(entry.path()));
    }
    if (c.setAside) {
      // Only one copy is set aside even though two writes ran.
      EXPECT_EQ(aside, std::vector<std::string>{before});
    } else {
      EXPECT_TRUE(aside.empty());
      EXPECT_EQ(*qx::readFile(file()), before);
    }

    list.put(record("new_1"));
    // Once the list holds a real change, the write replaces the queue file.
    list.write();
    EXPECT_EQ(storedIDs(), (std::vector<std::optional<std::string>>{"new_1"}));
  }
}

TEST_F(DownloadListTest, PutReplacesInPlaceAndRemoveReportsWhetherItFoundTheRecord) {
  list_.put(record("a_1"));
  list_.put(record("b_1"));
  auto again = record("a_1", "http://127.0.0.1/other.ipa");
  list_.put(again);
  EXPECT_EQ(gameIDs(list_.records()), (std::vector<std::optional<std::string>>{"a_1", "b_1"}));
  EXPECT_EQ(list_.find("a_1"), again);
  EXPECT_EQ(list_.indexOf("b_1"), 1);
  EXPECT_EQ(list_.indexOf(std::nullopt), -1);

  EXPECT_TRUE(list_.remove("a_1"));
  EXPECT_FALSE(list_.remove("a_1"));
  EXPECT_EQ(list_.indexOf("b_1"), 0);
}

TEST_F(DownloadListTest, WritesAreHeldBackWhileABatchRuns) {
  list_.put(record("a_1"));
  list_.write();
  // While the batch is on, write stores nothing; writeIgnoringBatch stores the list anyway.
  list_.setBatch(true);
  list_.put(record("b_1"));
  list_.write();
  EXPECT_EQ(storedIDs(), (std::vector<std::optional<std::string>>{"a_1"}));
  list_.writeIgnoringBatch();
  EXPECT_EQ(storedIDs(), (std::vector<std::optional<std::string>>{"a_1", "b_1"}));
  // After the batch ends, plain writes store again.
  list_.setBatch(false);
  list_.remove("a_1");
  list_.write();
  EXPECT_EQ(storedIDs(), (std::vector<std::optional<std::string>>{"b_1"}));
}

// Whether anything was stored shows in the file (a rewrite is a new inode) or in its journal (an
// append makes it longer). An unchanged list stores nothing, and progress at most once a second.
TEST_F(DownloadListTest, ChangesAreStoredOnlyWhenTheListChangesAndProgressAtMostOnceASecond) {
  // Returns the file's inode, which changes on a whole rewrite, and the journal's size, which
  // grows on each append.
  auto stamp = [&] {
    struct stat file {
    }, journal{};
    ::stat(this->file().c_str(), &file);
    ::stat((this->file().string() + ".journal").c_str(), &journal);
    return std::pair(file.st_ino, journal.st_size);
  };
  store({record("a_1"), record("b_1")});
  ASSERT_TRUE(list_.load());
  const auto stored = stamp();
  list_.write();
  list_.writeIgnoringBatch();
  list_.writeAndFold();
  // The load restored records paused without changing what the file holds, so none of the three
  // writes may store anything.
  EXPECT_EQ(stamp(), stored) << "restoring paused changed nothing stored";

  list_.find("a_1")->tempLenth = 5;
  // The first progress call only starts the clock: 100.0 and then 100.9, 0.9 seconds later, store
  // nothing, while 101.0, a full second later, stores.
  list_.writeIfDue(100.0);
  list_.writeIfDue(100.9);
  EXPECT_EQ(stamp(), stored) << "less than a second since the first progress";
  list_.writeIfDue(101.0);
  EXPECT_NE(stamp(), stored);
  qx::DownloadList next(file());
  // A fresh list reading the file and journal sees the progress of 5 bytes.
  EXPECT_EQ(next.load()->at(0)->tempLenth, 5);

  const auto progressed = stamp();
  list_.write();
  // The write before it stored nothing new, and 102.5 is past the second, yet the list is
  // unchanged, so nothing is stored.
  list_.writeIfDue(102.5);
  EXPECT_EQ(stamp(), progressed) << "nothing changed since";
}

// When the client goes away the file alone holds the queue, for whoever reads it without the
// journal.
TEST_F(DownloadListTest, WriteAndFoldLeavesTheWholeQueueInTheFile) {
  store({record("a_1")});
  ASSERT_TRUE(list_.load());
  list_.put(record("b_1"));
  list_.write();
  list_.put(record("c_1"));
  // b_1 only went to the journal and c_1 was never written; folding must put a_1, b_1 and c_1 into
  // the file itself.
  list_.writeAndFold();
  // readStoredRecords reads the file without its journal, so all three IDs must come from the
  // folded file.
  auto stored = qx::readStoredRecords(file(), QXDownloadRecord::kCurrentVersion);
  ASSERT_TRUE(stored);
  std::vector<std::optional<std::string>> ids;
  for (const auto& map : *stored) ids.push_back(qx::Value(map)["gameID"].stringValue());
  EXPECT_EQ(ids, (std::vector<std::optional<std::string>>{"a_1", "b_1", "c_1"}));
}

}  // namespace
