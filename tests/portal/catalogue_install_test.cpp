// Every package of the catalogue is a real application package: the virtual device installs it,
// lists it with the catalogue's versions, upgrades it and opens it by its URL scheme.

#include <gtest/gtest.h>

#include <map>

#include "hosts/linux/virtual_device.h"
#include "portal/package_store.h"
#include "support/temp_dir.h"

namespace qx::portal {
namespace {

TEST(CatalogueInstallTest, EveryPackageInstallsAndUpgradesOnTheVirtualDevice) {
  test::TempDir dir;
  auto catalogue = Catalogue::load(Catalogue::defaultPath());
  ASSERT_TRUE(catalogue);
  PackageStore packages(*catalogue, dir / "packages");
  linux_host::VirtualDevice device(dir / "device");

  for (const auto& game : catalogue->games()) {
    for (const auto& version : game.versions) {  // oldest first: later ones are upgrades
      auto package = packages.ensure(game, version);
      ASSERT_TRUE(package) << package.status().message();
      EXPECT_EQ(device.install(package->string()), 0) << package->filename();
    }
  }

  std::map<std::string, Value> installed;
  for (const auto& app : device.browse()) installed[app["CFBundleIdentifier"].asString()] = app;
  for (const auto& game : catalogue->games()) {
    ASSERT_TRUE(installed.count(game.bundleId)) << game.bundleId;
    const Value& app = installed[game.bundleId];
    EXPECT_EQ(app["CFBundleShortVersionString"].asString(), game.latest().version) << game.bundleId;
    EXPECT_EQ(app["CFBundleVersion"].asString(), game.latest().build) << game.bundleId;
    EXPECT_EQ(app["CFBundleDisplayName"].asString(), game.displayName) << game.bundleId;
    if (!game.schemes.empty()) {
      EXPECT_TRUE(device.openURL(game.schemes[0] + "://start")) << game.bundleId;
    }
  }
}

}  // namespace
}  // namespace qx::portal
