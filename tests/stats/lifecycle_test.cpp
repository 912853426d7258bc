// The launch, activation and resignation sequences against the embedded portal.

#include <gtest/gtest.h>

#include <cctype>

#include "client/app_delegate.h"
#include "core/atomic_file.h"
#include "core/task_queue.h"
#include "core/user_setting_default.h"
#include "core/util_zip.h"
#include "net/zanbo_util.h"
#include "stats/log_collect.h"
#include "stats/portal_sandbox.h"
#include "stats/post_log.h"
#include "sync/update_data_manager.h"

namespace qx {
namespace {

class Lifecycle : public ::testing::Test {
 protected:
  // Every test starts from initialized settings and a fixed web view user agent.
  Lifecycle() {
    initializeSetting();
    QXZanboUtil::setWebViewUserAgent("TestAgent/1.0");
  }
  // Runs the loop until the activation block and the work it started have ended.
  void activate() {
    // A marker task is queued on the background queue after the activation, and the loop runs
    // until it has run, no report is pending and the update manager is idle.
    app_.applicationDidBecomeActive();
    auto done = std::make_shared<std::atomic<bool>>(false);
    QXTaskQueue::sharedInstance().background([done] { *done = true; });
    ASSERT_TRUE(env_.runUntil([&] {
      return *done && QXPostLog::pendingReports() == 0 && !QXUpdateDataManager::isBusy();
    }));
  }
  void resign() {
    // Waits the same way until no statistics upload is pending, so the records are in the portal's
    // inbox before they are counted.
    app_.applicationWillResignActive();
    auto done = std::make_shared<std::atomic<bool>>(false);
    QXTaskQueue::sharedInstance().background([done] { *done = true; });
    ASSERT_TRUE(env_.runUntil(
        [&] { return *done && QXLogCollect::sharedInstance().pendingUploads() == 0; }));
  }
  // Counts come from the uploads the portal has decoded, so a record counts only once it has been
  // uploaded.
  std::int64_t count(const std::string& record) {
    return env_.portal().inbox().statisticCounts()[record];
  }

  test::PortalSandbox env_;
  AppDelegate app_;
};

// Trace: launch, activate, 12 seconds, resign gives one init request, one activation record, one
// startup and usingtime`12. A second activation adds a second startup but no second activation
// report; baseinformation records of any value add up to one.
TEST_F(Lifecycle, FirstLaunchReportsOnceAndEveryActivationCounts) {
  ASSERT_TRUE(app_.didFinishLaunchingWithOptions());
  activate();
  env_.sandbox().clock().advance(12);
  resign();

  EXPECT_EQ(env_.portal().inbox().count("/init.html"), 1u);
  const std::string activateRecord = "activate`" + QXZanboUtil::getIMEI() + "`" +
                                     QXZanboUtil::getIMSI() + "`" + QXZanboUtil::getMacAddress();
  EXPECT_EQ(count(activateRecord), 1);
  EXPECT_EQ(count("startup```"), 1);
  EXPECT_EQ(count("usingtime`12``"), 1);
  EXPECT_TRUE(platform().settings->getBool("firstActivedState"));
  EXPECT_GT(env_.portal().inbox().count("/upgrade_templates.html"), 0u);

  activate();  // back in the foreground: no second activation report, a second startup
  resign();
  EXPECT_EQ(env_.portal().inbox().count("/init.html"), 1u);
  EXPECT_EQ(count(activateRecord), 1);
  EXPECT_EQ(count("startup```"), 2);
  size_t baseInformation = 0;
  for (const auto& [record, n] : env_.portal().inbox().statisticCounts()) {
    if (record.starts_with("baseinformation`")) baseInformation += static_cast<size_t>(n);
  }
  EXPECT_EQ(baseInformation, 1u);
}

// Trailing whitespace is dropped so a version file ending in a newline still compares equal; a
// file that can't be read gives an empty string.
std::string trimmedFile(const std::filesystem::path& path) {
  std::string text = readFile(path).value_or("");
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

TEST_F(Lifecycle, TheFirstLaunchOfAVersionUnpacksTheBundledTemplatesAndTheArchiveComesOnce) {
  const auto scratch = env_.sandbox().root() / "bundled";
  // The bundled version is read by unpacking the bundle's archive into a scratch directory of the
  // sandbox.
  ASSERT_TRUE(QXUtilZip::unzipFile(platform().bundleDir / "html.zip", scratch).isOk());
  const std::string bundled = trimmedFile(scratch / "version");
  ASSERT_FALSE(bundled.empty());

  ASSERT_TRUE(app_.didFinishLaunchingWithOptions());
  const std::filesystem::path pages = QXZanboUtil::getLocalPageDir();
  EXPECT_EQ(trimmedFile(pages / "version"), bundled);
  EXPECT_TRUE(std::filesystem::exists(pages / "index.html"));
  EXPECT_EQ(QXZanboUtil::getLocalPageVersion(), bundled);

  // Counts the requests for template archives the portal received.
  auto archiveRequests = [&] {
    size_t n = 0;
    for (const auto& request : env_.portal().inbox().requests())
      if (request.path.starts_with("/files/templates/")) ++n;
    return n;
  };
  // The bundle is one version behind the portal: the first activation fetches the newer archive,
  // the second names it and fetches nothing.
  activate();
  const std::string upgraded = QXZanboUtil::getLocalPageVersion();
  EXPECT_NE(upgraded, bundled);
  EXPECT_EQ(trimmedFile(pages / "version"), upgraded);
  activate();
  EXPECT_EQ(archiveRequests(), 1u);
  // The second activation's check request names the upgraded version in its tv parameter, which is
  // why it asks for no archive.
  EXPECT_EQ(env_.portal().inbox().last("/upgrade_templates.html")->param("tv"), upgraded);
}

}  // namespace
}  // namespace qx
