// What the app manager core does with install events: reload the registry after an installation,
// drop a removed application, and announce accepted installations only.
#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/install_pkg_engine.h"
#include "client/global_notifier.h"
#include "install_fixture.h"

namespace qx::test {
namespace {

using Kind = linux_host::NoticeRecord::Kind;

class CoreReactionsTest : public InstallTest {
 protected:
  void SetUp() override {
    QXAppMgrCore::sharedInstance().registerDelegate(log_,
                                                    QXEngineTypeInstall | QXEngineTypeAppBrowser);
  }
  QXInstallPkgEngine& engine() { return QXAppMgrCore::installPkgEngine(); }
  QXAppBrowserEngine& registry() { return QXAppMgrCore::appBrowserEngine(); }
};

TEST_F(CoreReactionsTest, InstallationReloadsTheRegistryAndRemovalDropsTheApplication) {
  engine().installInQueue(recordFor(TestApp{.identifier = "com.example.core"}), true);
  // The reload ends with its report, which comes just after the loading flag is cleared.
  ASSERT_TRUE(log_->waitFor([&] {
    return registry().isInstalled("com.example.core") && !registry().isLoading() &&
           log_->count("finish") >= 1;
  }));

  engine().unInstallInQueue("com.example.core");
  EXPECT_FALSE(registry().isInstalled("com.example.core")) << "dropped at once, without a reload";
}

TEST_F(CoreReactionsTest, OnlyAcceptedInstallationsAreAnnounced) {
  QXGlobalNotifier::startNotifier();
  engine().installInQueue(
      recordFor("com.example.bad", "1.0", package(IpaBuilder().file("x", "y"), "bad.ipa")), true);
  engine().installInQueue(recordFor(TestApp{.identifier = "com.example.good"}), true);
  auto statusBar = [&] { return sandbox_.notices().texts(Kind::StatusBar); };
  ASSERT_TRUE(sandbox_.runUntil([&] { return !statusBar().empty(); }));
  EXPECT_EQ(statusBar(), (std::vector<std::string>{"Game com.example.good 安装完成"}));
}

}  // namespace
}  // namespace qx::test
