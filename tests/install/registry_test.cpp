// The installed-application registry over the virtual device: reloads, display records, icons,
// opening by URL scheme, and the image headers the icons are recognised by.
#include <filesystem>
#include <fstream>

#include "apps/app_browser_engine.h"
#include "core/main_bundle.h"
#include "hosts/linux/header_image_decoder.h"
#include "install_fixture.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

QXAppBrowserEngine& registry() { return QXAppBrowserEngine::appBrowserEngine(); }

// Big-endian order, as the PNG chunk fields need: 13 becomes the bytes 0, 0, 0, 13.
std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The header of a PNG file; the pixels do not matter to the registry.
std::string pngHeader(std::uint32_t width, std::uint32_t height, bool cgbi = false) {
  std::string png = "\x89PNG\r\n\x1a\n";
  // The optional CgBI chunk is placed ahead of IHDR, so a decoder has to step over a leading chunk
  // before it reaches the size.
  if (cgbi) png += be32(4) + "CgBI" + std::string("\x50\x00\x20\x06", 4) + be32(0);
  // IHDR always declares 13 data bytes: width, height, then five fixed bytes. The last four zero
  // bytes fill the slot where the chunk's checksum goes.
  return png + be32(13) + "IHDR" + be32(width) + be32(height) +
         std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
}

std::string jpegHeader(std::uint16_t width, std::uint16_t height) {
  std::string app0 = "\xFF\xE0" + std::string("\x00\x10", 2) +
                     std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14);
  // The frame segment stores height before width, each as two big-endian bytes, so jpegHeader(640,
  // 480) writes 480 first.
  std::string sof = "\xFF\xC0" + std::string("\x00\x11\x08", 3) + char(height >> 8) + char(height) +
                    char(width >> 8) + char(width) +
                    std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  return "\xFF\xD8" + app0 + sof;
}

// Missing parent directories are created first. An existing file is overwritten, and an empty
// string leaves an empty file.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class RegistryTest : public InstallTest {
 protected:
  // The registry is a shared singleton, so each test registers its own fresh log_ with it.
  void SetUp() override { registry().registerDelegate(log_); }
  // Reloads and waits for the reload's end.
  void reload() {
    // The finish count is taken before the request, so the wait needs one new finish line and
    // cannot be satisfied by one left over from an earlier reload.
    const size_t finished = log_->count("finish");
    registry().reloadAllAppsAsyn();
    ASSERT_TRUE(log_->waitForEvent("finish", finished + 1));
  }
  // Installs straight onto the device, bypassing the install engine, so the registry sees the app
  // only after the next reload.
  void install(const TestApp& app) { ASSERT_EQ(sandbox_.device().install(package(app)), 0); }
};

TEST_F(RegistryTest, ReloadListsTheDeviceApplicationsAndReportsEach) {
  install({.identifier = "com.example.a", .schemes = {"gamea"}});
  install({.identifier = "com.example.b", .version = "2.5"});
  reload();

  const std::string self = QXMainBundle::getIdentifier().value();
  // The test binary's own bundle is listed last here, although its reload line is reported first
  // below.
  EXPECT_EQ(registry().getAllIdentifiers(),
            (std::vector<std::string>{"com.example.a", "com.example.b", self}));
  EXPECT_EQ(
      log_->only("reload"),
      (std::vector<std::string>{"reload " + self, "reload com.example.a", "reload com.example.b"}));
  EXPECT_EQ(log_->events().back(), "finish");
  EXPECT_EQ(registry().getVersionStringWithIdentifier("com.example.b"), "2.5");
  EXPECT_EQ(registry().count(), 3u);

  ASSERT_EQ(sandbox_.device().uninstall("com.example.a"), 0);
  EXPECT_TRUE(registry().isInstalled("com.example.a")) << "not refreshed between reloads";
  // Reloading a single identifier fails once the device no longer has that app.
  EXPECT_FALSE(QXAppBrowserEngine::reloadApp("com.example.a"));
  // removeApp drops only the registry's entry. The device still has com.example.b, so the next
  // reload brings it back.
  registry().removeApp("com.example.b");
  EXPECT_FALSE(registry().getApp("com.example.b"));
  reload();
  EXPECT_FALSE(registry().isInstalled("com.example.a"));
  EXPECT_TRUE(registry().isInstalled("com.example.b"));
}

// Requests during a reload are merged into one more reload after it, so a change made while the
// device was browsed is picked up.
TEST_F(RegistryTest, RequestsDuringAReloadRunOneMoreReloadAfterIt) {
  const std::string self = QXMainBundle::getIdentifier().value();
  // held limits the hook to the first reload report. It is read and written only on the reporting
  // thread.
  bool held = false;
  log_->onReload = [&](const std::string&) {
    if (held) return;
    held = true;
    // The install happens while the first reload is still browsing, so only a later reload can
    // list this app.
    EXPECT_EQ(sandbox_.device().install(package(TestApp{.identifier = "com.example.late"})), 0);
    // Three requests made during one reload must turn into exactly one more reload. The counts of
    // two below check this.
    for (int i = 0; i < 3; ++i) registry().reloadAllAppsAsyn();
  };
  registry().reloadAllAppsAsyn();
  ASSERT_TRUE(log_->waitForEvent("finish", 2));
  // The second finish can be reported before isLoading clears, so the test waits for that as well.
  ASSERT_TRUE(log_->waitFor([] { return !registry().isLoading(); }));
  // Exactly two finishes rules out running one reload per request.
  EXPECT_EQ(log_->count("finish"), 2u);
  EXPECT_EQ(log_->count("reload " + self), 2u);
  EXPECT_TRUE(registry().isInstalled("com.example.late"));
}

TEST(AppInfoTest, NamesVersionsAndIconFileNames) {
  // The rows walk the fallback chains. The display name beats CFBundleName, which beats the
  // executable name, and empty strings are skipped. The short version beats CFBundleVersion, and
  // having neither gives nullopt. CFBundleIconFile beats CFBundleIconFiles, which may be an array
  // or a map of names. An empty CFBundleIconFiles falls back to Icon files.
  struct Case {
    Map info;
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::vector<std::string> icons;
  } cases[] = {
      {{{"CFBundleDisplayName", "Shown"},
        {"CFBundleName", "Named"},
        {"CFBundleShortVersionString", "1.2"}},
       "Shown",
       "1.2",
       {}},
      {{{"CFBundleDisplayName", ""}, {"CFBundleName", "Named"}, {"CFBundleVersion", "77"}},
       "Named",
       "77",
       {}},
      {{{"CFBundleName", ""},
        {"CFBundleExecutable", "exe"},
        {"CFBundleIconFile", "a.png"},
        {"CFBundleIconFiles", Array{"b.png"}}},
       "exe",
       std::nullopt,
       {"a.png"}},
      {{{"CFBundleIconFiles", Map{{"small", "s.png"}, {"large", "l.png"}}}},
       std::nullopt,
       std::nullopt,
       {"s.png", "l.png"}},
      {{{"CFBundleIconFiles", Array{}}, {"Icon files", Array{"i1.png", "i2.png"}}},
       std::nullopt,
       std::nullopt,
       {"i1.png", "i2.png"}},
  };
  SandboxPlatform sandbox;
  for (const Case& c : cases) {
    Map info = c.info;
    // Every case gets the same identifier. The empty map below must yield no record.
    info.set("CFBundleIdentifier", "com.example.x");
    EXPECT_EQ(QXAppBrowserEngine::getAppNameWithInfo(info), c.name);
    EXPECT_EQ(QXAppBrowserEngine::getVersionStringWithInfo(info), c.version);
    auto record = QXAppBrowserEngine::createAppRecord(info);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->icons, c.icons);
    EXPECT_EQ(record->appName, c.name);
  }
  EXPECT_FALSE(QXAppBrowserEngine::createAppRecord(Value(Map{})));
  // A null Value yields no record either.
  EXPECT_FALSE(QXAppBrowserEngine::createAppRecord(Value()));
}

// Which file becomes the icon, by the files the application has.
TEST(AppIconTest, LookUpOrderFallsBackToTheDefaultIcon) {
  SandboxPlatform sandbox;
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // "app/..." or "home/..."
    std::string expected;                                    // "" for the default icon
    std::uint32_t width;
  } cases[] = {
      {"first icon file",
       {{"app/Icon-72.png", pngHeader(72, 72)}, {"home/iTunesArtwork", pngHeader(512, 512)}},
       "app/Icon-72.png",
       72},
      {"first icon file not an image",
       {{"app/Icon-72.png", "text"}, {"home/iTunesArtwork", jpegHeader(512, 512)}},
       "home/iTunesArtwork",
       512},
      {"upper-case fallback", {{"app/ICON.png", pngHeader(57, 57, true)}}, "app/ICON.png", 57},
      {"nothing loads", {{"app/icon.png", pngHeader(0, 0)}}, "", 57},
  };
  // The rows show the search order. First comes the first CFBundleIconFiles name in the app
  // directory, then iTunesArtwork in the home directory, then an upper-case ICON.png. A file that
  // is not an image, or a PNG with zero size, is skipped. When nothing loads, the bundled default
  // icon is used, which is 57 wide.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own directory, named by its index in the array, so files left by earlier
    // cases are never found.
    const fs::path root = sandbox.root() / ("case-" + std::to_string(&c - cases));
    for (const auto& [name, bytes] : c.files) writeFile(root / name, bytes);
    Map info{{"CFBundleIdentifier", "com.example.icon"},
             {"Path", (root / "app").string()},
             {"EnvironmentVariables", Map{{"HOME", (root / "home").string()}}},
             {"CFBundleIconFiles", Array{"Icon-72.png"}}};
    auto record = QXAppBrowserEngine::createAppRecord(info);
    ASSERT_TRUE(record && record->iconImage);
    const fs::path expected =
        c.expected.empty() ? sandbox.platform().bundleDir / "default_icon.png" : root / c.expected;
    EXPECT_EQ(record->iconImage->path, expected);
    EXPECT_EQ(record->iconPath, expected.string());
    EXPECT_EQ(record->iconImage->width, c.width);
    // The radius is a fifth of the width: 72 gives 14.4.
    EXPECT_DOUBLE_EQ(record->iconImage->cornerRadius, 0.2 * c.width);
    // This compares pointers, so an icon that was loaded again with the same content would fail
    // the check.
    EXPECT_EQ(QXAppBrowserEngine::adjustRecordIcon(*record), record->iconImage)
        << "found once, then kept";
  }
}

TEST(ImageHeaderTest, RecognisesPngAndJpegSizes) {
  TempDir dir;
  struct Case {
    std::string bytes;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  } cases[] = {
      {pngHeader(57, 114), {{57, 114}}},
      {pngHeader(120, 120, true), {{120, 120}}},
      {jpegHeader(640, 480), {{640, 480}}},
      {std::string("GIF89a\x40\x01\x20\x00", 10), {{320, 32}}},
      {std::string("GIF88a\x40\x01\x20\x00", 10), std::nullopt},  // no GIF version
      {pngHeader(57, 57).substr(0, 20), std::nullopt},            // truncated
      {pngHeader(1u << 20, 10), std::nullopt},                    // absurd
      {"icon of com.example.game", std::nullopt},
      {"", std::nullopt},
  };
  // The decoder reads only headers. A width of 1u << 20, which is 1048576, is refused, and so are
  // a PNG header cut to 20 bytes, plain text and an empty file.
  linux_host::HeaderImageDecoder decoder;
  for (const Case& c : cases) {
    // Files are named by case index so that the failure message identifies the row.
    const fs::path file = dir / ("image-" + std::to_string(&c - cases));
    writeFile(file, c.bytes);
    auto image = decoder.load(file);
    // The sizes are compared only when both sides agree that an image was found.
    ASSERT_EQ(image.has_value(), c.size.has_value()) << file;
    if (image) {
      EXPECT_EQ(std::make_pair(image->width, image->height), *c.size);
    }
  }
  // A missing path and a directory both give no image.
  EXPECT_FALSE(decoder.load(dir / "missing"));
  EXPECT_FALSE(decoder.load(dir.path()));
}

TEST_F(RegistryTest, OpensThroughTheFirstSchemeThatOpens) {
  install({.identifier = "com.example.play", .schemes = {"playgame"}});
  install({.identifier = "com.example.mute"});
  reload();
  const std::string self = QXMainBundle::getIdentifier().value();

  struct Case {
    std::string identifier;
    bool canOpen;
    bool opens;
  } cases[] = {
      {"com.example.play", true, true},
      {"com.example.mute", false, false},  // no URL types
      {self, false, false},
      {"com.example.absent", true, false},  // tried, and the open fails
  };
  // For com.example.absent, isCanOpenApp answers true yet openApp fails. Only one launch is
  // recorded below, so a failed open leaves no launch entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(registry().isCanOpenApp(c.identifier), c.canOpen);
    EXPECT_EQ(registry().openApp(c.identifier), c.opens);
  }
  auto launches = sandbox_.device().launches();
  ASSERT_EQ(launches.size(), 1u);
  // The URL is the app's scheme, then ://, then the bundle identifier.
  EXPECT_EQ(launches[0].url, "playgame://com.example.play");
  EXPECT_EQ(launches[0].bundleIdentifier, "com.example.play");
}

TEST_F(RegistryTest, RecordOfAnInstalledApplication) {
  install({.identifier = "com.example.rec",
           .version = "3.1",
           .name = "Rec",
           .schemes = {"rec"},
           .artwork = true});
  reload();
  auto record = QXAppBrowserEngine::createAppRecordWithIdentifier("com.example.rec");
  ASSERT_TRUE(record);
  // The record's path and home are checked against this entry's Path and EnvironmentVariables
  // HOME.
  auto info = registry().getApp("com.example.rec").value();
  EXPECT_EQ(record->appName, "Rec");
  EXPECT_EQ(record->versionString, "3.1");
  EXPECT_EQ(record->path, info["Path"].asString());
  EXPECT_TRUE(fs::is_directory(*record->path));
  EXPECT_EQ(record->homePath, info["EnvironmentVariables"]["HOME"].asString());
  EXPECT_EQ(record->bundleURLTypes.size(), 1u);
  // Any positive creation time passes.
  EXPECT_GT(record->createDate.secondsSince1970, 0);
  // The package's icon and artwork are no images, so the default icon stands in.
  EXPECT_EQ(record->iconImage->path, sandbox_.platform().bundleDir / "default_icon.png");
  EXPECT_FALSE(QXAppBrowserEngine::createAppRecordWithIdentifier("com.example.absent"));
}

}  // namespace
}  // namespace qx::test
