/*
 * Checks the virtual device's everyday behaviour: installing with either Info.plist format, the
 * preinstalled client, upgrades, persistence across a restart, removal, opening URLs by scheme and
 * running the launch command. Each test uses the fixture's device in a fresh temporary directory,
 * except where it builds a new device with changed options or reopens the same directory. The last
 * test drives the same device through SandboxPlatform's installer and launcher.
 */
#include <sys/stat.h>

#include "device/device_fixture.h"
#include "support/sandbox_platform.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;
using linux_host::VirtualDevice;

// The parameter is passed as binaryPlist; ::testing::Bool runs the test once with false and once
// with true.
class InstallFormats : public DeviceTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InstallFormats, InstallsIntoAContainerThatBrowseReports) {
  TestApp app{.identifier = "com.example.racer",
              .version = "2.1",
              .name = "Racer",
              .schemes = {"racer"},
              .binaryPlist = GetParam(),
              .artwork = true};
  ASSERT_EQ(device_->install(package(app)), 0);

  const auto info = find("com.example.racer");
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["CFBundleShortVersionString"].asString(), "2.1");
  EXPECT_EQ((*info)["CFBundleDisplayName"].asString(), "Racer");
  EXPECT_EQ((*info)["CFBundleIconFiles"], Value(Array{"Icon.png"}));
  EXPECT_EQ((*info)["CFBundleURLTypes"], infoFor(app)["CFBundleURLTypes"]);
  EXPECT_EQ((*info)["ApplicationType"].asString(), "User");

  const fs::path bundle = (*info)["Path"].asString();
  // The bundle directory takes its name from the app's name with ".app", not from the identifier.
  EXPECT_EQ(bundle.filename(), "Racer.app");
  EXPECT_EQ(text(bundle / "Racer"), "#!/bin/sh\necho com.example.racer 2.1\n");
  struct stat st {};
  ASSERT_EQ(::stat((bundle / "Racer").c_str(), &st), 0);
  // Checks the owner's execute bit survives unpacking.
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the executable keeps its mode";
  EXPECT_TRUE(fs::exists(bundle / "Info.plist"));

  const fs::path homeDir = home(*info);
  // The home lies inside the application's container.
  EXPECT_TRUE(homeDir.string().starts_with((*info)["Container"].asString()));
  for (const char* dir : {"Documents", "Library/Preferences", "Library/Caches", "tmp"})
    EXPECT_TRUE(fs::is_directory(homeDir / dir)) << dir;
  EXPECT_EQ(text(homeDir / "iTunesArtwork"), "artwork 2.1");
  EXPECT_EQ(stagingEntries(), 0u);
}

INSTANTIATE_TEST_SUITE_P(XmlAndBinaryInfo, InstallFormats, ::testing::Bool());

TEST_F(DeviceTest, TheClientIsPreinstalledAndCannotBeRemoved) {
  const auto self = find("com.kestrix.client");
  ASSERT_TRUE(self);
  EXPECT_EQ((*self)["CFBundleShortVersionString"].asString(), "1.5");
  // The client is listed at the built bundle directory itself, and its home is the directory given
  // in options().
  EXPECT_EQ(fs::path((*self)["Path"].asString()), linux_host::builtBundleDir());
  EXPECT_EQ(home(*self), options().selfHomeDir);
  // Uninstalling the client returns -1 and its entry remains.
  EXPECT_EQ(device_->uninstall("com.kestrix.client"), -1);
  EXPECT_TRUE(find("com.kestrix.client"));
}

TEST_F(DeviceTest, AnUpgradePackageOfTheClientReplacesItsEntry) {
  ASSERT_EQ(device_->install(package({.identifier = "com.kestrix.client", .version = "1.6"})), 0);
  int listed = 0;
  for (const Value& app : device_->browse()) {
    if (app["CFBundleIdentifier"].asString() != "com.kestrix.client") continue;
    ++listed;
    EXPECT_EQ(app["CFBundleShortVersionString"].asString(), "1.6");
  }
  // Installing a client package replaces the preinstalled entry instead of adding a second one.
  EXPECT_EQ(listed, 1);
}

TEST_F(DeviceTest, UpgradeReplacesTheBundleAndKeepsTheHome) {
  ASSERT_EQ(device_->install(package({.version = "1.0", .artwork = true, .dataBytes = 3000})), 0);
  const auto v1 = find("com.example.game");
  ASSERT_TRUE(v1);
  // A file saved into the home before upgrading, which must survive the upgrade.
  ASSERT_TRUE(writeFileAtomically(home(*v1) / "Documents/save.dat", "level 7"));

  ASSERT_EQ(device_->install(package({.version = "2.0", .dataBytes = 5000})), 0);
  const auto v2 = find("com.example.game");
  ASSERT_TRUE(v2);
  EXPECT_EQ((*v2)["CFBundleVersion"].asString(), "2.0");
  EXPECT_EQ(text(fs::path((*v2)["Path"].asString()) / "data.bin"), generatedContent(5000, 7));
  EXPECT_EQ(home(*v2), home(*v1));
  EXPECT_EQ(text(home(*v2) / "Documents/save.dat"), "level 7");
  // Artwork installed into the home by 1.0 is removed when the new package has none.
  EXPECT_FALSE(fs::exists(home(*v2) / "iTunesArtwork")) << "the new package has no artwork";
  EXPECT_FALSE(fs::exists((*v1)["Path"].asString())) << "the old bundle is gone";
  int bundles = 0;
  for (const auto& e : fs::directory_iterator((*v2)["Container"].asString()))
    bundles += e.path().filename().string().starts_with("Bundle-");
  EXPECT_EQ(bundles, 1);
}

TEST_F(DeviceTest, InstalledApplicationsSurviveARestart) {
  ASSERT_EQ(device_->install(package({.identifier = "com.example.a"})), 0);
  ASSERT_EQ(device_->install(package({.identifier = "com.example.b", .version = "3"})), 0);
  // A new device over the same directory must rebuild its listing from disk.
  device_ = makeDevice(options());
  EXPECT_TRUE(find("com.example.a"));
  ASSERT_TRUE(find("com.example.b"));
  EXPECT_EQ((*find("com.example.b"))["CFBundleVersion"].asString(), "3");
  // Three: the two games and the preinstalled client.
  EXPECT_EQ(device_->browse().size(), 3u) << "two games and the client";
}

TEST_F(DeviceTest, UninstallRemovesTheContainerOnce) {
  ASSERT_EQ(device_->install(package({.identifier = "com.example.a"})), 0);
  ASSERT_EQ(device_->install(package({.identifier = "com.example.b"})), 0);
  const fs::path container = (*find("com.example.a"))["Container"].asString();
  EXPECT_EQ(device_->uninstall("com.example.a"), 0);
  EXPECT_FALSE(fs::exists(container));
  EXPECT_FALSE(find("com.example.a"));
  EXPECT_TRUE(find("com.example.b"));
  EXPECT_EQ(stagingEntries(), 0u);
  // A removed identifier, one never installed, an empty one and path-like ones all return -1.
  for (const char* id : {"com.example.a", "com.example.never", "", "../Device", "."})
    EXPECT_EQ(device_->uninstall(id), -1) << id;
}

TEST_F(DeviceTest, OpensTheApplicationThatDeclaresTheScheme) {
  ASSERT_EQ(
      device_->install(package({.identifier = "com.example.a", .schemes = {"alpha", "AlphaTwo"}})),
      0);
  ASSERT_EQ(device_->install(package({.identifier = "com.example.b", .schemes = {"beta"}})), 0);
  struct Case {
    const char* url;
    const char* opens;  // nullptr: nothing opens
  };
  for (const Case& c :
       {Case{"alpha://com.example.a", "com.example.a"}, Case{"alphatwo://x", "com.example.a"},
        Case{"BETA://com.example.b", "com.example.b"}, Case{"gamma://com.example.a", nullptr},
        Case{"alpha", nullptr}, Case{"://alpha", nullptr}}) {
    // Counting launches before each case checks that a successful open records exactly one launch
    // and a refused one records none.
    const size_t before = device_->launches().size();
    EXPECT_EQ(device_->canOpenURL(c.url), c.opens != nullptr) << c.url;
    EXPECT_EQ(device_->openURL(c.url), c.opens != nullptr) << c.url;
    const auto launches = device_->launches();
    ASSERT_EQ(launches.size(), before + (c.opens ? 1 : 0)) << c.url;
    if (!c.opens) continue;
    EXPECT_EQ(launches.back().bundleIdentifier, c.opens);
    EXPECT_EQ(launches.back().url, c.url);
  }
}

TEST_F(DeviceTest, OpeningRunsTheLaunchCommandAndFailsWithIt) {
  auto o = options();
  // The command sees the identifier, URL and application home in KESTRIX_ environment variables
  // and writes them into a file in that home.
  o.launchCommand =
      "printf '%s %s' \"$KESTRIX_BUNDLE_IDENTIFIER\" \"$KESTRIX_URL\" > "
      "\"$KESTRIX_APP_HOME/launched\"";
  device_ = makeDevice(o);
  ASSERT_EQ(device_->install(package({.schemes = {"game"}})), 0);
  ASSERT_TRUE(device_->openURL("game://com.example.game"));
  EXPECT_EQ(text(home(*find("com.example.game")) / "launched"),
            "com.example.game game://com.example.game");

  // A command exiting with 3 makes openURL return false.
  o.launchCommand = "exit 3";
  device_ = makeDevice(o);
  EXPECT_FALSE(device_->openURL("game://com.example.game"));
  // The single launch counted is the one from the previous device over the same directory, so
  // recorded launches outlive the device object and the failed launch adds nothing.
  EXPECT_EQ(device_->launches().size(), 1u) << "a failed launch is not recorded";
}

TEST(SandboxDevice, ThePlatformInstallsAndLaunchesThroughTheVirtualDevice) {
  SandboxPlatform sandbox;
  TempDir packages;
  ASSERT_TRUE(writeApp(packages / "game.ipa", {.schemes = {"game"}}));
  auto& platform = sandbox.platform();
  ASSERT_TRUE(platform.installer->available());
  ASSERT_EQ(platform.installer->install((packages / "game.ipa").string()), 0);
  EXPECT_TRUE(platform.launcher->openURL("game://com.example.game"));
  // The sandbox places the device in the Device directory under its root.
  EXPECT_EQ(sandbox.device().directory(), sandbox.root() / "Device");
  EXPECT_EQ(platform.installer->browse().size(), 2u) << "the game and the client";
}

}  // namespace
}  // namespace qx::test
