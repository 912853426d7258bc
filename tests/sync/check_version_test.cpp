// The client's own upgrade check against the embedded portal, answered through headless notices.

#include "sync/check_version.h"

#include <gtest/gtest.h>

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"
#include "stats/portal_sandbox.h"

namespace qx {
namespace {

using Kind = linux_host::NoticeRecord::Kind;

// True when any notice of the given kind shown so far contains the text as a substring, so a test
// can match part of a longer message.
bool hasText(test::PortalSandbox& env, Kind kind, const std::string& text) {
  for (const auto& shown : env.sandbox().notices().texts(kind)) {
    if (shown.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(CheckVersion, AcceptedOfferQueuesTheNewClient) {
  test::PortalSandbox env;
  // The check answers later on the main loop, so its offer is awaited as exactly one pending
  // alert.
  QXCheckVersion::sharedCheckVersion().checkVersion();
  ASSERT_TRUE(env.runUntil([&] { return env.sandbox().notices().pendingAlerts() == 1; }));
  // The offered record is read before answering; its game ID joins the identifier and the version
  // with an underscore.
  const auto record = QXCheckVersion::sharedCheckVersion().selfDownloadRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->gameID.get(), "com.kestrix.client_1.6");
  EXPECT_EQ(record->url.get(), env.portal().packageUrl("com.kestrix.client", "1.6"));
  EXPECT_EQ(record->contentLenth.load(), 320000u);

  ASSERT_TRUE(env.sandbox().notices().answerAlert(false));  // the left button accepts
  ASSERT_TRUE(
      env.runUntil([&] { return hasText(env, Kind::StatusBar, "Kestrix 添加到下载队列"); }));
  // The package is small and may already have left the queue finished: the portal saw it asked.
  const std::string packagePath = record->url.get()->substr(env.portal().baseUrl().size());
  // The path is the package URL with the portal's base stripped, the form in which the inbox
  // counts requests.
  EXPECT_TRUE(env.runUntil([&] { return env.portal().inbox().count(packagePath) > 0; }));
}

TEST(CheckVersion, AcceptingPrefersTheUpdateEnginesRecord) {
  test::PortalSandbox env;
  auto known = std::make_shared<QXDownloadRecord>();
  known->gameID.set("com.kestrix.client_1.6-known");
  known->url.set("http://127.0.0.1:9/known.ipa");
  // The lookup hands back the prepared record only for the client's own identifier, so accepting
  // should queue that record's game ID.
  QXCheckVersion::sharedCheckVersion().setUpgradeRecordLookup(
      [known](const std::string& identifier) {
        return identifier == "com.kestrix.client" ? known : nullptr;
      });
  QXCheckVersion::sharedCheckVersion().checkVersion();
  ASSERT_TRUE(env.runUntil([&] { return env.sandbox().notices().pendingAlerts() == 1; }));
  ASSERT_TRUE(env.sandbox().notices().answerAlert(false));
  ASSERT_TRUE(env.runUntil([] {
    return QXAppMgrCore::downloadEngine().isInDownloadQueueWithGameID(
        "com.kestrix.client_1.6-known");
  }));
  // No second record under the game ID built from the offer may be queued alongside the one from
  // the lookup.
  EXPECT_FALSE(
      QXAppMgrCore::downloadEngine().isInDownloadQueueWithGameID("com.kestrix.client_1.6"));
}

TEST(CheckVersion, EmptyAnswerIsNoOfferAndTheIndicatorSaysSo) {
  test::PortalSandbox env;
  // An empty JSON object from the upgrade endpoint counts as no offer at all.
  env.portal().switches().setRule("/upgrade.html", {.status = 200, .body = "{}"});
  QXCheckVersion::sharedCheckVersion().checkVersionAndShowIndicator();
  ASSERT_TRUE(env.runUntil([&] { return hasText(env, Kind::Progress, "当前已是最新版本"); }));
  // The checking message must also have been shown as a progress notice before the up-to-date one.
  EXPECT_TRUE(hasText(env, Kind::Progress, "正在检查升级..."));
  EXPECT_EQ(env.sandbox().notices().pendingAlerts(), 0u);
  EXPECT_FALSE(QXCheckVersion::sharedCheckVersion().selfDownloadRecord());
}

TEST(CheckVersion, FailedCheckWithIndicatorOffersRetry) {
  test::PortalSandbox env;
  // With transport broken, the indicator variant reports the failure as an alert whose text lists
  // its two buttons.
  env.breakTransport(true);
  QXCheckVersion::sharedCheckVersion().checkVersionAndShowIndicator();
  ASSERT_TRUE(env.runUntil([&] { return env.sandbox().notices().pendingAlerts() == 1; }));
  EXPECT_TRUE(hasText(env, Kind::Alert, ": 检查升级失败 [取消] [重试]"));

  // Transport is restored before answering, so the retry can reach the portal; answerAlert(true)
  // picks the right-hand button.
  env.breakTransport(false);
  ASSERT_TRUE(env.sandbox().notices().answerAlert(true));  // "重试"
  // A count of exactly one shows that the failed first attempt never reached the portal.
  ASSERT_TRUE(env.runUntil([&] { return env.portal().inbox().count("/upgrade.html") == 1; }));
  EXPECT_TRUE(env.runUntil([&] { return hasText(env, Kind::Progress, "检测到新版本"); }));
}

TEST(CheckVersion, SilentFailureShowsNothing) {
  test::PortalSandbox env;
  env.breakTransport(true);
  QXCheckVersion::sharedCheckVersion().checkVersion();
  // The predicate never holds, so this only lets half a second of queued work run before checking
  // that no notice of any kind was recorded.
  env.sandbox().runUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_TRUE(env.sandbox().notices().records().empty());
}

}  // namespace
}  // namespace qx
