/*
 * Tests how QXAppWrapEngine classifies games and fetches their flags. Records found in the
 * database are held in memory and in a persisted cache for 30 days. A not-found entry keeps the
 * database out for 5 days unless a download starts, and a failed query is not cached. Missing
 * flags are fetched from a loopback portal in one gzip request. The manual clock drives expiry,
 * and QXDataValidCache::flushAll is followed by a new engine to act as the next process.
 */
#include "apps/app_wrap_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "apps/app_mgr_core.h"
#include "core/task_queue.h"
#include "data/answer_server.h"
#include "data/cate_record_dao.h"
#include "data/data_fixture.h"
#include "data/data_valid_cache.h"
#include "data/sqlite/database.h"
#include "net/http/http_request.h"
#include "net/http/http_request_queue.h"

namespace qx::test {
namespace {

// Seconds in a day. Expiry periods on the manual clock are written as multiples of it.
constexpr double kDay = 86400;

class GameClassification : public DataTest {
 protected:
  void SetUp() override {
    // The sandbox's portal is pointed at the loopback server, so flags requests reach it.
    SandboxOptions options;
    options.portal = server_.baseUrl();
    sandbox_ = std::make_unique<SandboxPlatform>(options);
  }

  // Everything queued on the shared background queue so far (the flag cache writes) has run.
  void drainBackground() {
    std::atomic<bool> done{false};
    // The shared background queue is serial, so a block queued now runs only after everything
    // queued before it.
    QXTaskQueue::sharedInstance().background([&] { done = true; });
    ASSERT_TRUE(sandbox().runUntil([&] { return done.load(); }));
  }
  // Every flags request has ended and its answer has been handled.
  void waitForRequests() {
    // A request count of zero means each request has ended. Draining the background queue
    // afterwards lets the cache writes its answer queued finish.
    ASSERT_TRUE(
        sandbox().runUntil([] { return HttpRequest::sharedQueue()->requestsCount() == 0; }));
    drainBackground();
  }
  static QXCateRecordDao& dao() { return QXCateRecordDao::sharedCateRecordDao(); }

  AnswerServer server_{"/getgameinfo.html"};
};

// "com.kestrix.games.starharbor" is a row of the prepared database: 1, 角色扮演, 1001, online.
TEST_F(GameClassification, AFoundIdentifierIsAnsweredFromMemoryThenFromTheCacheFor30Days) {
  const std::string id = "com.kestrix.games.starharbor";
  auto engine = QXAppWrapEngine::create();
  engine->reloadAppCate(id);
  ASSERT_TRUE(engine->getCateRecord(id));
  EXPECT_EQ(*engine->getCateRecord(id), (QXAppCateRecord{id, "1", "角色扮演", "1001", 1}));
  EXPECT_EQ(engine->gameIDWithIdentifier(id), "1001");

  // The database row changes, but the engine keeps its in-memory record, so the next reload still
  // reports category 1.
  ASSERT_TRUE(dao().updateWithRecord({id, "5", "策略塔防", "1001", 0}));
  engine->reloadAppCate(id);
  EXPECT_EQ(engine->getCateRecord(id)->cateID, "1");  // memory

  // One second short of 30 days the cached record is still valid. A new engine after the flush
  // therefore gets category 1, not the database's 5.
  clock().advance(30 * kDay - 1);
  QXDataValidCache::flushAll();  // the process resigns
  auto nextProcess = QXAppWrapEngine::create();
  nextProcess->reloadAppCate(id);
  EXPECT_EQ(nextProcess->getCateRecord(id)->cateID, "1");  // cache

  // At exactly 30 days the cache entry has expired, so the record is read from the database.
  clock().advance(1);
  auto afterExpiry = QXAppWrapEngine::create();
  afterExpiry->reloadAppCate(id);
  EXPECT_EQ(afterExpiry->getCateRecord(id)->cateID, "5");  // database
}

TEST_F(GameClassification, ANotFoundEntryKeepsTheDatabaseOutUntilItExpiresOrADownloadStarts) {
  struct Case {
    const char* id;
    void (*end)(QXAppWrapEngine&, ManualClock&, const std::string&);
  };
  // Each case ends the not-found entry a different way: by letting its 5 days pass, or by starting
  // a download for the id.
  const Case cases[] = {
      {"com.example.five.days",
       [](QXAppWrapEngine&, ManualClock& clock, const std::string&) { clock.advance(5 * kDay); }},
      {"com.example.download.starts", [](QXAppWrapEngine& engine, ManualClock&,
                                         const std::string& id) { engine.prepareWrap(id); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string id = c.id;
    auto engine = QXAppWrapEngine::create();
    engine->reloadAppCate(id);
    // The id is not in the database yet, so the engine records it as not found.
    EXPECT_FALSE(engine->getCateRecord(id));

    ASSERT_TRUE(dao().insertWithRecord({id, "3", "休闲益智", "2001", 0}));
    // The row is inserted after the miss. One second short of 5 days, the not-found entry still
    // hides it.
    clock().advance(5 * kDay - 1);
    engine->reloadAppCate(id);
    EXPECT_FALSE(engine->getCateRecord(id));

    c.end(*engine, clock(), id);
    engine->reloadAppCate(id);
    ASSERT_TRUE(engine->getCateRecord(id));
    EXPECT_EQ(engine->getCateRecord(id)->appID, "2001");
  }
}

// A query that failed says nothing about the game: nothing is cached, and the next reload asks
// the database again.
TEST_F(GameClassification, AFailedQueryIsNotCachedAsNotFound) {
  const std::string id = "com.kestrix.games.starharbor";
  ASSERT_TRUE(dao().isDBConnect());
  // A second connection renames the table, so the engine's query fails instead of simply finding
  // no row.
  auto other = sqlite::Database::open(documents() / "Zanbo.db");
  ASSERT_TRUE(other);
  ASSERT_TRUE((*other)->executeUpdate("ALTER TABLE Cate RENAME TO Away"));

  auto engine = QXAppWrapEngine::create();
  engine->reloadAppCate(id);
  // The failed query gives no record, but it must not leave a not-found entry behind.
  EXPECT_FALSE(engine->getCateRecord(id));

  ASSERT_TRUE((*other)->executeUpdate("ALTER TABLE Away RENAME TO Cate"));
  // With the table restored, the very next reload finds the row, which a cached not-found entry
  // would have hidden.
  engine->reloadAppCate(id);
  ASSERT_TRUE(engine->getCateRecord(id));
  EXPECT_EQ(engine->getCateRecord(id)->appID, "1001");
}

TEST_F(GameClassification, ADownloadStartingThroughTheCoreClearsTheNotFoundEntry) {
  const std::string id = "com.example.fresh";
  auto engine = QXAppMgrCore::appWrapEngine();
  // Reloading before the insert leaves a not-found entry for the id.
  engine->reloadAppCate(id);
  ASSERT_TRUE(dao().insertWithRecord({id, "2", "动作射击", "3001", 1}));
  auto record = std::make_shared<QXDownloadRecord>();
  record->identifier.set(id);
  // Starting the download through the core's shared instance must reach the engine returned by
  // appWrapEngine and clear its not-found entry.
  QXAppMgrCore::sharedInstance().fetchStart(nullptr, record);
  engine->reloadAppCate(id);
  ASSERT_TRUE(engine->getCateRecord(id));
  EXPECT_EQ(engine->getCateRecord(id)->appID, "3001");
}

TEST_F(GameClassification, GameIdsComeFromTheRecordsFound) {
  auto engine = QXAppWrapEngine::create();
  for (const char* id :
       {"com.kestrix.games.skyraider", "com.example.notagame", "com.kestrix.games.catcafe"}) {
    engine->reloadAppCate(id);
  }
  // The identifier that was not found is left out, and identifiers come back sorted whatever the
  // reload order.
  EXPECT_EQ(engine->getIdentifiers(),
            (std::vector<std::string>{"com.kestrix.games.catcafe", "com.kestrix.games.skyraider"}));
  EXPECT_EQ(engine->getGameIDs(), (std::vector<std::string>{"1012", "1006"}));
}

TEST_F(GameClassification, FlagsMissingFromMemoryAndCacheAreAskedInOneCompressedRequest) {
  // Flag values may be numbers or numeric strings, and both are read as flags.
  server_.setAnswer(R"({"1001": 5, "1002": "3"})");
  auto engine = QXAppWrapEngine::create();
  engine->reloadHasTypes({"1001", "1002"});
  waitForRequests();
  EXPECT_EQ(engine->getHasTypesWithGameID("1001"), 5u);
  EXPECT_EQ(engine->getHasTypesWithGameID("1002"), 3u);

  // 1001 and 1002 are already in memory, so the second body holds only "1003".
  engine->reloadHasTypes({"1001", "1002", "1003"});  // only the unknown one is asked
  waitForRequests();
  QXDataValidCache::flushAll();  // the process resigns
  auto nextProcess = QXAppWrapEngine::create();
  // These flags come from the persisted cache, so no request is sent and the value matches the
  // first answer.
  nextProcess->reloadHasTypes({"1001", "1002"});  // from the cache: no request
  waitForRequests();
  EXPECT_EQ(nextProcess->getHasTypesWithGameID("1001"), 5u);

  // After 600 s the cached flags have expired, so a new engine asks for 1002 again while
  // nextProcess asks for 1004.
  clock().advance(600);
  nextProcess->reloadHasTypes({"1004"});
  QXAppWrapEngine::create()->reloadHasTypes({"1002"});  // expired: asked again
  waitForRequests();

  // The last two requests run at the same time: either may arrive first.
  auto bodies = server_.bodies();
  ASSERT_EQ(bodies.size(), 4u);
  // The first two bodies arrive in a fixed order, so only the last two are sorted before
  // comparing.
  std::sort(bodies.begin() + 2, bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{R"(["1001","1002"])", R"(["1003"])", R"(["1002"])",
                                              R"(["1004"])"}));
  // Each request must carry a gzip Content-Encoding header.
  EXPECT_TRUE(server_.allCompressed());
}

TEST_F(GameClassification, AnswersThatAreNoNonEmptyObjectChangeNothing) {
  // An array, an empty object, text that is not JSON and an empty body all leave the flag unset.
  for (const char* answer : {"[1, 2]", "{}", "not json", ""}) {
    SCOPED_TRACE(answer);
    server_.setAnswer(answer);
    auto engine = QXAppWrapEngine::create();
    engine->reloadHasTypes({"1001"});
    waitForRequests();
    EXPECT_FALSE(engine->getHasTypesWithGameID("1001"));
  }
  EXPECT_EQ(server_.bodies().size(), 4u);  // never cached, so asked every time
}

}  // namespace
}  // namespace qx::test
