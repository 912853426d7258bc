#include <gtest/gtest.h>

#include <atomic>

#include "apps/app_mgr_core.h"
#include "base/value_json.h"
#include "download_fixture.h"
#include "net/http/http_request.h"
#include "support/kill_during_writes.h"

namespace qx::test {
namespace {

constexpr const char* kBundle = "com.kestrix.games.ironsquad";
constexpr const char* kPath = "/files/packages/IronSquad-1.5.ipa";
constexpr std::uint64_t kSize = 2 << 20;

// A GET to the portal's control endpoints; the answer's text.
std::string control(const std::string& url) {
  auto request = HttpRequest::create(url);
  request->startSynchronous();
  return request->responseString();
}

// The process that downloads is killed mid-transfer; the next one (this test's own process, which
// had not started its engine yet) reads the queue file back and finishes from the partial file.
// The portal runs as a process of its own, so this one has no threads when it forks the child.
TEST(DownloadRestart, AKilledDownloadComesBackPausedAndResumesByteExact) {
  SandboxPlatform sandbox;
  TempDir dir;
  auto portal = PortalProcess::start(dir / "portal",
                                     {"--throttle", std::to_string(512 << 10), "--package-size",
                                      std::string(kBundle) + "=" + std::to_string(kSize)});
  ASSERT_TRUE(portal) << portal.status().message();
  std::string base = (*portal)->baseUrl();
  auto record = std::make_shared<QXDownloadRecord>();
  std::string gameID = std::string(kBundle) + "_1.5";
  record->gameID.set(gameID);
  record->identifier.set(kBundle);
  record->url.set(base + kPath);
  auto& engine = QXDownloadEngine::downloadEngine;  // not created before the fork
  auto temp = QXDownloadEngine::getTempPath(*record->url.get(), gameID);

  bool killed = killDuringWrites(
      [&](int) {
        engine().addWithDownloadRecord(record);
        sandbox.runUntil([] { return false; }, std::chrono::seconds(60));
      },
      [&] { return static_cast<int>(sizeOf(temp) >> 10); }, 256);
  ASSERT_TRUE(killed);
  auto partial = sizeOf(temp);
  ASSERT_LT(partial, kSize);

  std::atomic<bool> loaded{false};
  QXAppMgrCore::sharedInstance().start();
  engineTaskQueue().background([&] { loaded = true; });
  ASSERT_TRUE(sandbox.runUntil([&] { return loaded.load(); }));
  auto restored = engine().getDownloadRecordWithGameID(gameID);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->dowloadState, QXDownloadStatePaused);
  EXPECT_FALSE(restored->isRequesting());
  EXPECT_EQ(restored->url.get(), record->url.get());
  EXPECT_EQ(restored->tempPath.get(), temp.string());

  auto events = std::make_shared<EventLog>();
  engine().registerDelegate(events);
  control(base + "/_control/throttle?bps=0");
  engine().resumeWithGameID(gameID);
  ASSERT_TRUE(sandbox.runUntil([&] { return events->has("complete " + gameID); },
                               std::chrono::seconds(30)));
  auto last = parseJson(control(base + "/_control/last?path=" + kPath));
  ASSERT_TRUE(last);
  EXPECT_EQ((*last)["headers"]["Range"].asString(), "bytes=" + std::to_string(partial) + "-");
  EXPECT_EQ(readAll(*restored->downloadPath.get()),
            readAll(dir / "portal/packages/IronSquad-1.5.ipa"));
  EXPECT_EQ(restored->tempLenth, kSize) << "counting went on from the partial file";
  EXPECT_EQ(restored->contentLenth, kSize);
}

}  // namespace
}  // namespace qx::test
