/*
 * Tests QXDataValidCache, a key-value cache whose entries expire by the sandbox's manual clock,
 * and QXMemoryCache. Entries live in an index file, and large or forced values go to per-key value
 * files. Reading an expired entry removes it, and cleanOutTimeCache sweeps the rest. Index changes
 * are written by flush, flushAll, a one-second gathered write or destruction, and a new instance
 * reloads the index. Named users keep their own subdirectory and index.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/dispatch_queue.h"
#include "data/data_fixture.h"
#include "data/data_valid_cache.h"
#include "data/memory_cache.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace qx::test {
namespace {

class ValidityCache : public DataTest {
 protected:
  // The default user's index lives directly in this directory, and named users get subdirectories
  // of it.
  static fs::path cacheRoot() { return QXSandbox::libPath() / "Private Documents" / "Data Cache"; }
  // With a multibyte unit, the string's byte length is a multiple of count.
  static std::string repeated(const std::string& unit, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += unit;
    return out;
  }
};

// A lifetime of 0 is never valid. At 59 seconds the one-minute entry still reads. At 60 seconds it
// has expired, but hasCached stays true until getCache removes it. After flush, a reloaded
// instance must show that removal.
TEST_F(ValidityCache, EntriesExpireByTheClockAndReadingRemovesThem) {
  QXDataValidCache cache;
  cache.setCache("minute", Value("m"), 60);
  cache.setCache("now", Value("n"), 0);
  cache.setCache("later", Value("l"), 3600);

  EXPECT_FALSE(cache.getCache("now"));  // 0 seconds: never valid
  EXPECT_FALSE(cache.hasCached("now"));
  clock().advance(59);
  EXPECT_EQ(cache.getCache("minute"), Value("m"));
  clock().advance(1);
  EXPECT_TRUE(cache.hasCached("minute"));  // expired but not yet looked at
  EXPECT_FALSE(cache.getCache("minute"));
  EXPECT_FALSE(cache.hasCached("minute"));
  EXPECT_EQ(cache.getCache("later"), Value("l"));

  // What reading removed is gone from the index file too.
  cache.flush();
  QXDataValidCache reloaded;
  EXPECT_FALSE(reloaded.hasCached("minute"));
  EXPECT_EQ(reloaded.getCache("later"), Value("l"));
}

// Strings up to 1024 characters and byte arrays up to 1024 bytes stay in the index, and 1025 goes
// to a file. The wide string of 1024 characters is 3072 bytes in UTF-8 yet stays inline. Numbers
// and dates stay inline, while maps and arrays always go to files. After reload, both where each
// value lives and the value itself must match.
TEST_F(ValidityCache, AutoStorageKeepsSmallValuesInTheIndexAndLargeOnesInFiles) {
  struct Case {
    const char* key;
    Value value;
    bool inFile;
  };
  const Case cases[] = {
      {"text1024", Value(repeated("a", 1024)), false},
      {"text1025", Value(repeated("a", 1025)), true},
      {"wide1024", Value(repeated("字", 1024)), false},  // counted in characters, not bytes
      {"wide1025", Value(repeated("字", 1025)), true},
      {"data1024", Value(Bytes(1024, 7)), false},
      {"data1025", Value(Bytes(1025, 7)), true},
      {"number", Value(42), false},
      {"date", Value(Date{1.5e9}), false},
      {"map", Value(Map{{"a", 1}, {"b", "two"}}), true},
      {"list", Value(Array{1, "x"}), true},
  };
  QXDataValidCache cache;
  for (const auto& c : cases) cache.setCacheAuto(c.key, c.value, 100);
  cache.flush();
  QXDataValidCache reloaded;
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(reloaded.cacheFileNameWithKey(c.key)), c.inFile) << c.key;
    EXPECT_EQ(reloaded.getCache(c.key), c.value) << c.key;
  }
}

// Switching an entry from file storage to inline deletes its value file. Passing true as the
// fourth setCache argument forces file storage. deleteCache removes both the index entry and the
// value file.
TEST_F(ValidityCache, ReplacingOrDeletingAFileEntryRemovesItsValueFile) {
  QXDataValidCache cache;
  const fs::path file = cache.cacheFileNameWithKey("k");
  cache.setCacheAuto("k", Value(Map{{"a", 1}, {"b", 2}}), 100);
  ASSERT_TRUE(fs::exists(file));
  cache.setCacheAuto("k", Value("small"), 100);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(cache.getCache("k"), Value("small"));

  cache.setCache("k", Value("in a file"), 100, true);
  ASSERT_TRUE(fs::exists(file));
  cache.deleteCache("k");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(cache.hasCached("k"));
}

// With the value file gone, the read gives nothing, but the index entry is kept.
TEST_F(ValidityCache, AMissingValueFileReadsAsAbsentAndKeepsTheEntry) {
  QXDataValidCache cache;
  cache.setCache("k", Value("v"), 100, true);
  fs::remove(cache.cacheFileNameWithKey("k"));
  EXPECT_FALSE(cache.getCache("k"));
  EXPECT_TRUE(cache.hasCached("k"));
}

// Value file names are 32-bit hashes: keys that share one must never read each other's value.
TEST_F(ValidityCache, KeysWhoseValueFilesShareANameNeverSeeEachOthersValue) {
  // Tries keys k0, k1 and onward, up to a million, until two map to the same value file path. It
  // then writes the first and the second to files. The second overwrote the shared file, so the
  // first must read as absent rather than return the second's value.
  QXDataValidCache cache;
  std::unordered_map<fs::path, std::string> seen;
  std::string first, second;
  for (int i = 0; first.empty() && i < 1000000; ++i) {
    std::string key = "k" + std::to_string(i);
    auto [it, fresh] = seen.emplace(cache.cacheFileNameWithKey(key), key);
    if (!fresh) first = it->second, second = key;
  }
  ASSERT_FALSE(first.empty());
  cache.setCache(first, Value("first"), 100, true);
  cache.setCache(second, Value("second"), 100, true);
  EXPECT_FALSE(cache.getCache(first));
  EXPECT_EQ(cache.getCache(second), Value("second"));
}

// The default user and "AppsInfo" each have their own index path and hold separate values under
// the same key. changeUserCache moves an instance onto the other user's index. deleteUserCache
// removes only that user's subdirectory, and the root index remains.
TEST_F(ValidityCache, CacheUsersKeepSeparateDirectoriesAndKeys) {
  QXDataValidCache shared;
  QXDataValidCache apps("AppsInfo");
  shared.setCache("k", Value("shared"), 100);
  apps.setCache("k", Value("apps"), 100);
  apps.setCache("only-apps", Value(1), 100);

  shared.flush();
  apps.flush();
  EXPECT_EQ(shared.getCfgPath(), cacheRoot() / "DataCache.cfg");
  EXPECT_EQ(apps.getCfgPath(), cacheRoot() / "AppsInfo" / "DataCache.cfg");
  EXPECT_EQ(QXDataValidCache().getCache("k"), Value("shared"));
  EXPECT_FALSE(QXDataValidCache().hasCached("only-apps"));
  EXPECT_EQ(QXDataValidCache("AppsInfo").getCache("k"), Value("apps"));

  shared.changeUserCache("AppsInfo");
  EXPECT_EQ(shared.getCache("only-apps"), Value(1));
  apps.deleteUserCache();
  EXPECT_FALSE(fs::exists(cacheRoot() / "AppsInfo"));
  EXPECT_TRUE(fs::exists(cacheRoot() / "DataCache.cfg"));
}

// At exactly the 10-second lifetime, the sweep removes both short entries and the value file of
// the file-backed one. The long entry survives a reload.
TEST_F(ValidityCache, SweepDeletesExpiredEntriesAndTheirFilesOnly) {
  QXDataValidCache cache;
  cache.setCache("short-index", Value(1), 10);
  cache.setCache("short-file", Value("f"), 10, true);
  cache.setCache("long", Value(2), 1000);
  const fs::path shortFile = cache.cacheFileNameWithKey("short-file");
  clock().advance(10);
  cache.cleanOutTimeCache();
  EXPECT_FALSE(cache.hasCached("short-index"));
  EXPECT_FALSE(cache.hasCached("short-file"));
  EXPECT_FALSE(fs::exists(shortFile));
  cache.flush();
  QXDataValidCache reloaded;
  EXPECT_FALSE(reloaded.hasCached("short-index"));
  EXPECT_EQ(reloaded.getCache("long"), Value(2));
}

// The memory-warning sweep runs on a low-priority queue while the main queue keeps reading and
// writing; afterwards memory and the index file agree and no valid entry was lost.
TEST_F(ValidityCache, ConcurrentSweepsLoseNoValidEntryAndLeaveAConsistentIndex) {
  // Over 60 rounds, each round writes a long-lived keep entry, which is a map stored in a file for
  // odd i and a number for even i. It also writes a 5-second drop entry, stored in a file when i
  // is divisible by 3. Every sixth round advances the clock and queues a sweep, 10 sweeps in all,
  // while keep entries are read on the main thread.
  QXDataValidCache cache;
  constexpr int kRounds = 60;
  std::atomic<int> sweepsDone{0};
  int sweepsQueued = 0;
  for (int i = 0; i < kRounds; ++i) {
    const std::string n = std::to_string(i);
    cache.setCacheAuto("keep" + n, i % 2 ? Value(Map{{"n", i}}) : Value(i), 1000);
    cache.setCache("drop" + n, Value(i), 5, i % 3 == 0);
    if (i % 6 == 0) {
      clock().advance(5);  // every "drop" entry so far has expired
      ++sweepsQueued;
      globalQueue(QueuePriority::Low).async([&] {
        cache.cleanOutTimeCache();
        ++sweepsDone;
      });
    }
    EXPECT_TRUE(cache.getCache("keep" + n));
  }
  ASSERT_TRUE(sandbox().runUntil([&] { return sweepsDone == sweepsQueued; }, 30s));
  // Drop entries from rounds 55 to 59 were written after the last advance, so one more advance and
  // sweep expires them before the flush.
  clock().advance(5);
  cache.cleanOutTimeCache();
  cache.flush();

  QXDataValidCache reloaded;
  for (int i = 0; i < kRounds; ++i) {
    const std::string n = std::to_string(i);
    const Value expected = i % 2 ? Value(Map{{"n", i}}) : Value(i);
    EXPECT_EQ(cache.getCache("keep" + n), expected) << i;
    EXPECT_EQ(reloaded.getCache("keep" + n), expected) << i;
    EXPECT_FALSE(reloaded.hasCached("drop" + n)) << i;
    if (i % 3 == 0) {
      EXPECT_FALSE(fs::exists(cache.cacheFileNameWithKey("drop" + n))) << i;
    }
  }
}

// The first instance writes a file-backed entry and is destroyed, which writes its index. The
// index is then overwritten with unreadable content. A new instance must start empty, keep the
// value file, set the damaged index aside under a "DataCache.cfg.damaged-" name, and still store
// new entries.
TEST_F(ValidityCache, UnreadableIndexStartsEmptyAndKeepsWhatItNamed) {
  fs::path valueFile;
  {
    QXDataValidCache cache;
    cache.setCache("k", Value("v"), 100, true);
    valueFile = cache.cacheFileNameWithKey("k");
  }
  const fs::path index = cacheRoot() / "DataCache.cfg";
  std::ofstream(index, std::ios::trunc) << "bplist00 truncated";

  QXDataValidCache cache;
  EXPECT_FALSE(cache.hasCached("k"));
  EXPECT_TRUE(fs::exists(valueFile));  // the value is not thrown away
  bool setAside = false;               // nor the index that names it
  for (const auto& entry : fs::directory_iterator(cacheRoot()))
    setAside |= entry.path().filename().string().starts_with("DataCache.cfg.damaged-");
  EXPECT_TRUE(setAside);
  cache.setCache("new", Value(1), 100);
  cache.flush();
  EXPECT_EQ(QXDataValidCache().getCache("new"), Value(1));
}

// Index changes gather into one write a second after the first of them; resignation writes
// what is pending at once, and so does a cache that goes away.
TEST_F(ValidityCache, IndexWritesGatherIntoOneWriteASecondLaterOrAtResignation) {
  // Fifty changes leave no index file before the clock moves. After one second the gathered write
  // runs. flushAll and destroying the cache each write whatever is pending at once.
  auto cache = std::make_unique<QXDataValidCache>();
  const fs::path index = cache->getCfgPath();
  for (int i = 0; i < 50; ++i) cache->setCache("k" + std::to_string(i), Value(i), 100);
  EXPECT_FALSE(fs::exists(index)) << "no write per change";
  clock().advance(1);
  ASSERT_TRUE(sandbox().runUntil([&] { return fs::exists(index); }, 10s));
  EXPECT_EQ(QXDataValidCache().getCache("k49"), Value(49));

  cache->setCache("at-resignation", Value(1), 100);
  QXDataValidCache::flushAll();
  EXPECT_TRUE(QXDataValidCache().hasCached("at-resignation"));

  cache->setCache("at-destruction", Value(2), 100);
  cache.reset();
  EXPECT_TRUE(QXDataValidCache().hasCached("at-destruction"));
}

// Both calls return the same address. After flushAll, a new default-user instance reads what the
// shared one stored.
TEST_F(ValidityCache, DefaultCacheIsOneSharedInstance) {
  QXDataValidCache::defaultCache().setCache("k", Value("v"), 100);
  QXDataValidCache::flushAll();
  EXPECT_EQ(&QXDataValidCache::defaultCache(), &QXDataValidCache::defaultCache());
  EXPECT_EQ(QXDataValidCache().getCache("k"), Value("v"));
}

// saveObject takes the value before the key, the reverse of setCache. Deleting the empty key
// changes nothing, and flushMemory drops every entry.
TEST(MemoryCache, StoresUntilDeletedOrFlushed) {
  QXMemoryCache cache;
  cache.setCache("a", Value(1));
  cache.saveObject(Value("b"), "b");
  EXPECT_EQ(cache.getCache("a"), Value(1));
  EXPECT_EQ(cache.objectForKey("b"), Value("b"));
  cache.deleteCache("");
  cache.deleteCache("a");
  EXPECT_FALSE(cache.hasCached("a"));
  EXPECT_TRUE(cache.hasCached("b"));
  cache.flushMemory();
  EXPECT_FALSE(cache.getCache("b"));
}

}  // namespace
}  // namespace qx::test
