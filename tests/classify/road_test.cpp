// The road of a game from its package to the games screen: the install engine installs it on the
// virtual device, the core reloads the registry, classifies every application and asks the
// portal once for the flags of all games missing them.
#include <chrono>
#include <filesystem>

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "apps/game_groups.h"
#include "apps/install_pkg_engine.h"
#include "base/value_json.h"
#include "classify_fixture.h"
#include "data/cate_record_dao.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ClassifyRoad : public ClassifyTest {
 protected:
  std::string package(const std::string& identifier, const std::string& version) {
    auto file = portal_->packageFile(identifier, version);
    EXPECT_TRUE(file) << file.status().message();
    return file ? file->string() : "";
  }
  // Installed outside the client, an hour ago.
  void installOnDevice(const std::string& identifier, const std::string& version) {
    ASSERT_EQ(sandbox_.device().install(package(identifier, version)), 0) << identifier;
    for (const Value& app : sandbox_.device().browse())
      if (app["CFBundleIdentifier"].asString() == identifier)
        fs::last_write_time(app["Path"].asString(), fs::file_time_type::clock::now() - 1h);
  }
  QXDownloadRecordPtr downloaded(const std::string& identifier, const std::string& version) {
    auto record = std::make_shared<QXDownloadRecord>();
    record->gameID.set(identifier + "_" + version);
    record->identifier.set(identifier);
    record->versionString.set(version);
    record->displayName.set(identifier);
    record->downloadPath.set(package(identifier, version));
    return record;
  }
  std::vector<std::string> groups() {
    return render(loadAllAppList(QXAppMgrCore::appBrowserEngine().getAppsList(), *engine_, true));
  }
  size_t flagRequests() { return portal_->inbox().count("/getgameinfo.html"); }

  std::shared_ptr<QXAppWrapEngine> engine_ = QXAppMgrCore::appWrapEngine();
};

TEST_F(ClassifyRoad, AnInstalledGameIsClassifiedWithItsFlagsAskedOnceForAllGames) {
  installOnDevice("com.kestrix.games.moonblade", "1.1");
  installOnDevice("com.kestrix.games.castlerise", "3.2");
  const auto before = engine_->flagPassesSettled();
  QXAppMgrCore::installPkgEngine().installInQueue(downloaded("com.kestrix.games.starharbor", "1.2"),
                                                  true);
  ASSERT_TRUE(waitForFlags(*engine_, before));

  EXPECT_EQ(groups(),
            (std::vector<std::string>{
                "1 角色扮演: com.kestrix.games.starharbor(7) com.kestrix.games.moonblade(6)",
                "5 策略塔防: com.kestrix.games.castlerise(7)"}));
  ASSERT_EQ(flagRequests(), 1u);
  const auto request = *portal_->inbox().last("/getgameinfo.html");
  EXPECT_EQ(request.header("Content-Encoding"), "gzip");
  EXPECT_EQ(parseJson(request.body),
            parseJson(R"(["1016","1003","1001"])"));  // in identifier order

  // A later reload asks the database and the portal nothing: memory answers, even for a row
  // that changed meanwhile.
  ASSERT_TRUE(QXCateRecordDao::sharedCateRecordDao().updateWithRecord(
      {"com.kestrix.games.castlerise", "1", "角色扮演", "1016", 1}));
  const auto second = engine_->flagPassesSettled();
  QXAppMgrCore::appBrowserEngine().reloadAllAppsAsyn();
  ASSERT_TRUE(waitForFlags(*engine_, second));
  EXPECT_EQ(groups()[1], "5 策略塔防: com.kestrix.games.castlerise(7)");
  EXPECT_EQ(flagRequests(), 1u);
}

}  // namespace
}  // namespace qx::test
