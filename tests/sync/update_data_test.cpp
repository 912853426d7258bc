// Server data synchronisation against the embedded portal: package information, templates and
// the splash image.

#include <gtest/gtest.h>

#include "core/atomic_file.h"
#include "data/cate_record_dao.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "stats/portal_sandbox.h"
#include "support/sandbox_platform.h"
#include "sync/splash.h"
#include "sync/update_data_manager.h"
#include "sync/zip_fixture.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// Waits until the update manager reports no work in flight; false if runUntil gives up first.
bool settle(test::PortalSandbox& env) {
  return env.runUntil([] { return !QXUpdateDataManager::isBusy(); });
}

TEST(Resources, SavedUnderTheirLastPathComponentInsideTheDataDirectory) {
  test::SandboxPlatform sandbox;
  const fs::path dir = QXUpdateDataManager::getDownloadDir();
  // Query and fragment are dropped before the last path component is taken. Dot, dot-dot and an
  // empty component fall back to the name resource. A percent-encoded dot-dot stays as literal
  // text and is never decoded.
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/files/splash/s-320x568.png?v=2#top", "s-320x568.png"},
      {"http://h/a/..", "resource"},
      {"http://h/a/.", "resource"},
      {"http://h/", "resource"},
      {"http://h", "resource"},
      {"http://h/%2e%2e", "%2e%2e"},
  };
  for (const auto& [url, name] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(QXUpdateDataManager::getSavePath(url), dir / name);
    // The temporary file is the saved name plus .tmp, in the same directory.
    EXPECT_EQ(QXUpdateDataManager::getTempPath(url), dir / (std::string(name) + ".tmp"));
  }
}

TEST(PackageInfo, LandsInTheCategoryDatabase) {
  test::PortalSandbox env;
  QXUpdateDataManager::updateCate();
  ASSERT_TRUE(settle(env));

  const auto asked = env.portal().inbox().last("/getpkginfo.html");
  ASSERT_TRUE(asked);
  // With nothing stored, the request carries the default lut, and the date in the portal's answer
  // is then saved as UpdateCateDate.
  EXPECT_EQ(asked->param("lut"), QXUpdateDataManager::kDefaultLut);
  EXPECT_EQ(platform().settings->getString("UpdateCateDate"),
            std::to_string(env.portal().catalogue().updateDate()));
  // Only catalogue games that reached the database are compared, and at least one must have.
  size_t found = 0;
  for (const auto& game : env.portal().catalogue().games()) {
    const auto record = QXCateRecordDao::sharedCateRecordDao().queryCateRecord(game.bundleId);
    if (!record) continue;
    ++found;
    EXPECT_EQ(record->appID, std::to_string(game.gameId));
    EXPECT_EQ(record->cateID, std::to_string(game.categoryId));
    EXPECT_EQ(record->appType, game.type);
  }
  EXPECT_GT(found, 0u);
}

struct LutCase {
  const char* label;
  std::optional<double> storedHoursAgo;  // none: nothing stored
  bool asks;
  double unitsPerSecond = 1;  // 1000: stored in milliseconds, as the portal dates its answers
};

class PackageInfoRule : public ::testing::TestWithParam<LutCase> {};

// Seeds UpdateCateDate that many hours in the past (negative means ahead of now) and checks
// whether the portal is asked; when it is asked and a value was stored, that value goes out as
// lut.
TEST_P(PackageInfoRule, AskedAgainOnlyAfter24Hours) {
  const LutCase& c = GetParam();
  test::PortalSandbox env;
  std::string stored;
  if (c.storedHoursAgo) {
    stored = std::to_string(static_cast<std::int64_t>(
        (env.sandbox().clock().wallSeconds() - *c.storedHoursAgo * 3600) * c.unitsPerSecond));
    platform().settings->set("UpdateCateDate", stored);
  }
  QXUpdateDataManager::updateCate();
  ASSERT_TRUE(settle(env));
  EXPECT_EQ(env.portal().inbox().count("/getpkginfo.html"), c.asks ? 1u : 0u);
  if (c.asks && !stored.empty()) {
    EXPECT_EQ(env.portal().inbox().last("/getpkginfo.html")->param("lut"), stored);
  }
}

// Just under 24 hours ago, or an hour ahead, the portal is not asked; exactly 24 hours ago, or 25
// hours ahead, it is. The millisecond cases must follow the same rule as the second ones.
INSTANTIATE_TEST_SUITE_P(StoredDates, PackageInfoRule,
                         ::testing::Values(LutCase{"nothingStored", std::nullopt, true},
                                           LutCase{"almost24HoursAgo", 23 + 59 / 60.0, false},
                                           LutCase{"24HoursAgo", 24, true},
                                           LutCase{"anHourAhead", -1, false},
                                           LutCase{"25HoursAhead", -25, true},
                                           LutCase{"almost24HoursAgoInMs", 23.9, false, 1000},
                                           LutCase{"24HoursAgoInMs", 24, true, 1000}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Templates, NewerTemplatesAreDownloadedAndUnpacked) {
  test::PortalSandbox env;
  // A portal template version above the local one makes updateHtml download and unpack the
  // templates, after which the version file holds 9.1.
  ASSERT_TRUE(env.portal().setTemplateVersion("9.1"));
  QXUpdateDataManager::updateHtml();
  ASSERT_TRUE(settle(env));
  const fs::path pages = QXZanboUtil::getLocalPageDir();
  const auto version = readFile(pages / "version");
  ASSERT_TRUE(version.has_value());
  EXPECT_NE(version->find("9.1"), std::string::npos);
}

TEST(Templates, AnEscapingArchiveIsRefusedWhole) {
  test::PortalSandbox env;
  const fs::path archive = QXUpdateDataManager::getDownloadDir() / "evil.zip";
  fs::create_directories(archive.parent_path());
  // One ordinary entry and one that climbs two levels up; neither of them may be written.
  ASSERT_TRUE(test::writeZip(archive, {{"index.html", "page"}, {"../../escaped.txt", "bad"}}));
  QXUpdateDataManager::updateDownloadFileToLocal(archive, QXUpdateDataManager::kUpdateTemplates);
  const fs::path pages = QXZanboUtil::getLocalPageDir();
  EXPECT_FALSE(fs::exists(fs::path(pages) / "index.html"));
  // Two levels above the page directory is where the ../../ entry would land.
  EXPECT_FALSE(fs::exists(fs::path(pages).parent_path().parent_path() / "escaped.txt"));
}

TEST(Splash, DownloadedImageIsShownDuringItsPeriodOnly) {
  test::PortalSandbox env;
  const auto nowMs = static_cast<std::int64_t>(env.sandbox().clock().wallSeconds() * 1000);
  // The period began a minute ago and ends in an hour, so the downloaded image must be put in
  // place at once.
  env.portal().setSplashPeriod(nowMs - 60'000, nowMs + 3'600'000);
  QXUpdateDataManager::updateSplash();
  ASSERT_TRUE(settle(env));

  const auto shown = readFile(QXSplash::splashPath());
  const auto downloaded = readFile(QXSplash::downloadPath());
  ASSERT_TRUE(downloaded.has_value());
  EXPECT_EQ(shown, downloaded);
  EXPECT_NE(shown, readFile(QXSplash::splashPathInMainBundle()));
  // The begin time is kept exactly as the portal sent it, in milliseconds.
  EXPECT_EQ(QXSplash::beginTime(), nowMs - 60'000);
  const size_t requests = env.portal().inbox().requests().size();

  QXUpdateDataManager::updateSplash();  // the same answer: asked, nothing downloaded
  ASSERT_TRUE(settle(env));
  // The repeated update adds only the splash query itself, and no image request follows it.
  EXPECT_EQ(env.portal().inbox().requests().size(), requests + 1);

  // The clock moves on 3600 s, so the end that was an hour ahead has now passed and checkSplash
  // restores the bundled image.
  env.sandbox().clock().advance(3600);  // the period is over
  QXSplash::checkSplash();
  EXPECT_EQ(readFile(QXSplash::splashPath()), readFile(QXSplash::splashPathInMainBundle()));
}

TEST(Splash, InterruptedImageIsResumedAtTheNextActivation) {
  test::PortalSandbox env;
  const auto nowMs = static_cast<std::int64_t>(env.sandbox().clock().wallSeconds() * 1000);
  env.portal().setSplashPeriod(nowMs - 60'000, nowMs + 3'600'000);
  // The splash transfer is cut after 10 bytes, so the first update leaves only part of the image.
  env.portal().switches().dropAfter(10, 1, "/files/splash");
  QXUpdateDataManager::updateSplash();
  ASSERT_TRUE(settle(env));
  EXPECT_EQ(QXSplash::url(), "");  // not remembered until the image is here

  QXUpdateDataManager::updateSplash();  // the next activation
  ASSERT_TRUE(settle(env));
  // The last splash request must resume at byte 10, where the cut left off.
  std::optional<portal::RequestRecord> image;
  for (const auto& request : env.portal().inbox().requests()) {
    if (request.path.starts_with("/files/splash")) image = request;
  }
  ASSERT_TRUE(image);
  EXPECT_EQ(image->header("Range"), "bytes=10-");
  // The URL is stored only once the whole image has arrived.
  EXPECT_NE(QXSplash::url(), "");
  EXPECT_TRUE(QXSplash::splashImage().has_value());
  EXPECT_EQ(readFile(QXSplash::splashPath()), readFile(QXSplash::downloadPath()));
}

}  // namespace
}  // namespace qx
