// The packages that the portal serves install on the device, upgrade in order and open by scheme.

#include "device/device_fixture.h"
#include "portal/catalogue.h"
#include "portal/package_store.h"

namespace qx::test {
namespace {

// Each game's versions are fetched through PackageStore into the temporary packages directory and
// installed in their listed order, so the application left installed must carry the version and
// build of latest(). Any failure stops the test at the first failing game and version.
TEST_F(DeviceTest, EveryCataloguePackageInstallsAndUpgrades) {
  auto catalogue = portal::Catalogue::load(portal::Catalogue::defaultPath());
  ASSERT_TRUE(catalogue) << catalogue.status().message();
  portal::PackageStore store(*catalogue, temp_ / "packages");
  for (const portal::Game& game : catalogue->games()) {
    for (const portal::GameVersion& version : game.versions) {
      auto path = store.ensure(game, version);
      ASSERT_TRUE(path) << path.status().message();
      ASSERT_EQ(device_->install(path->string()), 0) << game.bundleId << " " << version.version;
    }
    const auto app = find(game.bundleId);
    ASSERT_TRUE(app) << game.bundleId;
    EXPECT_EQ((*app)["CFBundleShortVersionString"].asString(), game.latest().version);
    EXPECT_EQ((*app)["CFBundleVersion"].asString(), game.latest().build);
    // Every scheme the catalogue lists for the game must be claimed by the application that was
    // installed last.
    for (const std::string& scheme : game.schemes)
      EXPECT_TRUE(device_->canOpenURL(scheme + "://" + game.bundleId)) << scheme;
  }
}

}  // namespace
}  // namespace qx::test
