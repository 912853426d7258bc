/*
 * Tests the update engine against the portal fixture and against a scripted answer server, and
 * tests the update ignore list. refresh runs loadUpdateList on a background queue, the way screens
 * do, and pumps the sandbox until the result arrives. UpdateFromPortal installs packages through
 * the platform installer. UpdateAnswers serves set bodies at the update path and records each
 * request body. The tests cover which offers arise and their fields, category learning, the
 * refresh throttle, answers that fail, the request body and the ignore list's storage.
 */
#include "apps/update_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apps/app_mgr_core.h"
#include "apps/update_ignore_manager.h"
#include "core/dispatch_queue.h"
#include "core/property_list.h"
#include "data/answer_server.h"
#include "data/cate_record_dao.h"
#include "data/data_fixture.h"
#include "support/portal_fixture.h"

using namespace std::chrono_literals;

namespace qx::test {
namespace {

// One minute in seconds, the unit the manual clock advances in.
constexpr double kMinute = 60;

// fetchUpdate may be called from the background queue, so the found list is guarded by a mutex and
// the completion count is atomic.
struct UpdateCounter : QXUpdateDelegate {
  void fetchUpdate(const QXDownloadRecordPtr& record) override {
    std::lock_guard lock(mutex);
    found.push_back(*record->identifier.get());
  }
  void fetchUpdateListComplete() override { ++completed; }
  std::mutex mutex;
  std::vector<std::string> found;
  std::atomic<int> completed{0};
};

class UpdateEngineTest : public DataTest {
 protected:
  // Replaces the whole sandbox with one pointed at the given portal base URL, as useBundle does
  // for bundles.
  void usePortal(const std::string& base) {
    SandboxOptions options;
    options.portal = base;
    sandbox_ = std::make_unique<SandboxPlatform>(options);
  }
  // Refreshes the way screens do, from a background queue, while the main queue runs.
  std::vector<QXDownloadRecordPtr> refresh() {
    // The mutex guards result, because the background task writes it while the main thread polls.
    // If the 30-second wait runs out, the EXPECT fails and an empty list is returned.
    std::mutex mutex;
    std::optional<std::vector<QXDownloadRecordPtr>> result;
    globalQueue(QueuePriority::Default).async([&] {
      auto list = QXUpdateEngine::updateEngine().loadUpdateList();
      std::lock_guard lock(mutex);
      result = std::move(list);
    });
    EXPECT_TRUE(sandbox().runUntil(
        [&] {
          std::lock_guard lock(mutex);
          return result.has_value();
        },
        30s));
    std::lock_guard lock(mutex);
    return result.value_or(std::vector<QXDownloadRecordPtr>{});
  }
  static QXCateRecordDao& dao() { return QXCateRecordDao::sharedCateRecordDao(); }
};

class UpdateFromPortal : public UpdateEngineTest {
 protected:
  // The portal must be set before any test code reaches the engine.
  void SetUp() override { usePortal(portal_.baseUrl()); }
  void install(const std::string& bundleId, const std::string& version) {
    auto package = portal_->packageFile(bundleId, version);
    ASSERT_TRUE(package) << package.status().message();
    // The installer returns 0 on success.
    ASSERT_EQ(platform().installer->install(package->string()), 0) << bundleId;
  }
  PortalFixture portal_;
};

// One game is installed behind the portal's version and one is current, so exactly one offer
// arises. Its gameID is the identifier, "_", then the version, and its size is the package file's
// size. A stale category row is seeded first and must be rewritten with the catalogue's values.
// The delegate hears one offer and one completion. Finishing the upgrade's download clears the
// count of updates to 0.
TEST_F(UpdateFromPortal, OffersUpgradesOfInstalledGamesButNotOfTheClientAndLearnsTheirCategories) {
  install("com.kestrix.games.starharbor", "1.0");  // 1.2 is out
  install("com.kestrix.games.moonblade", "1.1");   // current
  const std::string id = "com.kestrix.games.starharbor";
  ASSERT_TRUE(dao().updateWithRecord({id, "9", "stale", "0", 0}));
  auto counter = std::make_shared<UpdateCounter>();
  QXAppMgrCore::sharedInstance().registerDelegate(counter, QXEngineTypeUpdate);

  auto offers = refresh();
  ASSERT_EQ(offers.size(), 1u);  // the client (1.5 installed, 1.6 out) gets no offer here
  const auto& record = offers[0];
  EXPECT_EQ(record->identifier.get(), id);
  EXPECT_EQ(record->gameID.get(), id + "_1.2");
  EXPECT_EQ(record->versionString.get(), "1.2");
  EXPECT_EQ(record->serverGameID.get(), "1001");
  EXPECT_EQ(record->url.get(), portal_->packageUrl(id, "1.2"));
  EXPECT_EQ(record->displayName.get(), portal_->catalogue().findBundle(id)->displayName);
  EXPECT_EQ(record->description.get(), portal_->catalogue().findBundle(id)->description);
  EXPECT_EQ(record->contentLenth.load(),
            std::filesystem::file_size(*portal_->packageFile(id, "1.2")));
  EXPECT_EQ(QXUpdateEngine::updateEngine().getRecordWithIdentifier(id), record);
  EXPECT_EQ(counter->found, std::vector<std::string>{id});
  EXPECT_EQ(counter->completed, 1);

  // The category row is rewritten from the answer on the lowest-priority queue.
  EXPECT_TRUE(sandbox().runUntil([&] { return dao().queryCateRecord(id)->cateID == "1"; }));
  EXPECT_EQ(dao().queryCateRecord(id), (QXAppCateRecord{id, "1", "角色扮演", "1001", 1}));

  // The finished download of the upgrade ends its offer.
  QXAppMgrCore::sharedInstance().fetchComplete(nullptr, record);
  EXPECT_EQ(QXUpdateEngine::updateEngine().getUpdateCount(), 0u);
}

// At time 0 the server is asked. At 1199 seconds the list is served without a request, so the
// count stays at 1. At exactly 1200 seconds a second request goes out, so the window ends at 20
// minutes.
TEST_F(UpdateFromPortal, RefreshesAtMostOnceIn20Minutes) {
  install("com.kestrix.games.moonblade", "1.0");
  EXPECT_EQ(refresh().size(), 1u);
  clock().advance(20 * kMinute - 1);
  EXPECT_EQ(refresh().size(), 1u);
  EXPECT_EQ(portal_->inbox().count("/update.html"), 1u);
  clock().advance(1);
  refresh();
  EXPECT_EQ(portal_->inbox().count("/update.html"), 2u);
}

class UpdateAnswers : public UpdateEngineTest {
 protected:
  void SetUp() override { usePortal(server_.baseUrl()); }
  AnswerServer server_{"/update.html"};
};

// The first answer has one object entry and one non-object entry, which is skipped. The offered
// app is not installed, so it has no display name and gets kNoDescription. After 20 minutes, "[]"
// and "not json" keep the old offers, and each is sent again at once. "{}" also keeps them but
// counts as a success, so the next refresh sends nothing: four bodies in all, each of them
// compressed.
TEST_F(UpdateAnswers, FailedAnswersKeepTheOffersAndAreRetriedAtOnce) {
  server_.setAnswer(
      R"({"com.example.gone": {"appUrl": "http://127.0.0.1:9/p.ipa", "versionName": "2.0",
                        "gameId": 77, "size": 1000, "categoryId": 3},
                        "com.example.notanobject": "x"})");
  auto offers = refresh();
  ASSERT_EQ(offers.size(), 1u);
  const auto& record = offers[0];
  EXPECT_EQ(record->description.get(), QXUpdateEngine::kNoDescription);
  EXPECT_EQ(record->serverGameID.get(), "77");
  EXPECT_FALSE(record->displayName.get());  // not installed any more
  EXPECT_EQ(record->contentLenth.load(), 1000u);

  clock().advance(20 * kMinute);
  for (const char* answer : {"[]", "not json"}) {
    SCOPED_TRACE(answer);
    server_.setAnswer(answer);
    EXPECT_EQ(refresh(), offers);
  }
  server_.setAnswer("{}");  // a refresh that offers nothing new keeps the old offers
  EXPECT_EQ(refresh(), offers);
  EXPECT_EQ(refresh(), offers);
  EXPECT_EQ(server_.bodies().size(), 4u);
  EXPECT_TRUE(server_.allCompressed());
}

// In a fresh sandbox only the client is installed. The body is a JSON array of objects, each
// giving a package name and its version.
TEST_F(UpdateAnswers, TheRequestListsEveryInstalledApplicationWithItsVersion) {
  refresh();
  ASSERT_EQ(server_.bodies().size(), 1u);
  EXPECT_EQ(server_.bodies()[0], R"([{"pkgName":"com.kestrix.client","versionCode":"1.5"}])");
}

using IgnoreList = DataTest;

// Duplicates and the empty identifier are ignored, and removal works. First-added order is kept in
// the property list stored at getCfgPath.
TEST_F(IgnoreList, KeepsItsIdentifiersOnceAndInOrderInAPropertyList) {
  auto& ignored = QXUpdateIgnoreManager::sharedInstance();
  ignored.addApp("com.example.b");
  ignored.addApp("com.example.a");
  ignored.addApp("");
  ignored.addApp("com.example.b");
  ignored.addApp("com.example.c");
  ignored.removeApp("com.example.c");
  EXPECT_TRUE(ignored.isInlist("com.example.a"));
  EXPECT_FALSE(ignored.isInlist("com.example.c"));
  auto stored = readPropertyList(QXUpdateIgnoreManager::getCfgPath());
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, Value(Array{"com.example.b", "com.example.a"}));
}

// A file that is not a property list gives an empty list. Adding an identifier that is already
// listed must not write the file, as the overwritten content surviving shows.
TEST_F(IgnoreList, AnUnreadableFileStartsEmptyAndAKnownIdentifierDoesNotRewriteIt) {
  const auto path = QXUpdateIgnoreManager::getCfgPath();
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "not a property list";
  auto& ignored = QXUpdateIgnoreManager::sharedInstance();
  EXPECT_TRUE(ignored.getList().empty());
  ignored.addApp("com.example.a");
  std::ofstream(path, std::ios::trunc) << "changed behind its back";
  ignored.addApp("com.example.a");
  std::ifstream in(path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "changed behind its back");
}

}  // namespace
}  // namespace qx::test
