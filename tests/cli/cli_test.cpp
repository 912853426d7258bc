/*
 * Runs the built client in child processes against a temporary home, and cli::run inside the test
 * process for argument handling. Status output is read as "name: value" lines, and the settings
 * property list is read directly. Together they check the launch flags over repeated starts, the
 * identity and addresses the portal sees, usage messages with their exit codes, and which output
 * stream each message goes to.
 */
#include "hosts/cli/cli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/property_list.h"
#include "hosts/linux/plist_settings_store.h"
#include "support/bundle_copy.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

test::ProcessResult kestrix(const std::filesystem::path& home, std::vector<std::string> args,
                            std::map<std::string, std::string> env = {}) {
  // --home goes first, so every run of this helper is confined to the given home.
  args.insert(args.begin(), {"--home", home.string()});
  // emplace does not replace a KESTRIX_NETWORK the caller already gave.
  env.emplace("KESTRIX_NETWORK", "wifi");
  return test::runProcess(KESTRIX_CLI_PATH, args, env);
}

// The value after "name: " on its own line of the output.
std::string field(const std::string& out, const std::string& name) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(name + ": ")) return line.substr(name.size() + 2);
  // An absent field yields "<missing>", which fails any expected value, including an empty one.
  return "<missing>";
}

// Three real starts of the client: the very first, the same version again, and a new version
// (its information dictionary changed). The switches get their defaults once and then keep the
// user's values.
TEST(Cli, LaunchFlagsAcrossThreeStarts) {
  test::TempDir dir;
  auto home = dir / "home";
  auto prefs = home / "Library/Preferences/com.kestrix.client.plist";

  auto first = kestrix(home, {"status"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(field(first.out, "first launch"), "yes");
  EXPECT_EQ(field(first.out, "first launch of this version"), "yes");
  linux_host::PlistSettingsStore store(prefs);
  EXPECT_TRUE(store.getBool("NotWifiRemind"));
  // Passing true as the default makes this fail unless a stored false is found, so the default was
  // written and not merely assumed.
  EXPECT_FALSE(store.getBool("NotImageOpen", true));
  EXPECT_EQ(store.getString("versionFullName"), "1.5 rv:1.5.0");
  std::string uuid = field(first.out, "uuid");
  // Both switches are set against their defaults, so the third start shows the defaults were not
  // applied again.
  store.set("NotWifiRemind", false);
  store.set("NotImageOpen", true);

  auto second = kestrix(home, {"status"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(field(second.out, "first launch"), "no");
  EXPECT_EQ(field(second.out, "first launch of this version"), "no");
  EXPECT_EQ(field(second.out, "uuid"), uuid);

  // The copy differs only in its version strings, which makes it a new version of the same client.
  auto bundle = test::copyBundle(
      dir / "bundle", Map{{"CFBundleShortVersionString", "1.6"}, {"CFBundleVersion", "1.6"}});
  auto third = kestrix(home, {"status"}, {{"KESTRIX_BUNDLE", bundle.string()}});
  ASSERT_EQ(third.exitCode, 0) << third.err;
  EXPECT_EQ(field(third.out, "first launch"), "no");
  EXPECT_EQ(field(third.out, "first launch of this version"), "yes");
  EXPECT_EQ(field(third.out, "version"), "1.6");
  EXPECT_EQ(field(third.out, "uuid"), uuid);
  // The full version name is rewritten from the new bundle, here without an "rv:" part.
  EXPECT_EQ(store.getString("versionFullName"), "1.6");
  EXPECT_FALSE(store.getBool("NotWifiRemind", true));
  EXPECT_TRUE(store.getBool("NotImageOpen"));
}

TEST(Cli, StatusShowsTheIdentityThePortalSees) {
  test::TempDir dir;
  auto result = kestrix(dir / "home", {"--portal", "http://127.0.0.1:9999/", "status"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string uuid = field(result.out, "uuid");
  std::string channel = field(result.out, "channel");
  // 36 characters is the textual UUID form, 8-4-4-4-12 hex digits with four hyphens.
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(field(result.out, "version"), "1.5");
  EXPECT_EQ(field(result.out, "network"), "wifi");
  // The first launch of this version unpacked the bundled templates, so they have a version.
  std::ifstream versionFile(dir / "home" / "Documents" / "html" / "version");
  std::string templateVersion;
  versionFile >> templateVersion;
  EXPECT_FALSE(templateVersion.empty());
  EXPECT_EQ(field(result.out, "template version"), templateVersion);
  EXPECT_EQ(field(result.out, "user agent"),
            "KestrixClient/ios ve/1.5 si/" + uuid + " ch/" + channel + " ss/568x320 nt/wifi");
  EXPECT_EQ(field(result.out, "portal url"),
            "http://127.0.0.1:9999/index.html?platform=ios&version=1.5&uuid=" + uuid +
                "&ch=" + channel + "&template_version=" + templateVersion);
}

TEST(Cli, UsageHelpAndExitCodes) {
  struct Case {
    std::vector<std::string> args;
    int code;
    bool onOut;
    const char* text;
  };
  // Errors exit 2 with their text on standard error, and help exits 0 on standard output. "-h"
  // after a global option still counts as help.
  for (const Case& c :
       {Case{{}, 2, false, "usage: kestrix"}, Case{{"--help"}, 0, true, "commands:"},
        Case{{"--home", "/x", "-h"}, 0, true, "status"},
        Case{{"status", "--help"}, 0, true, "launch flags"},
        Case{{"nosuch"}, 2, false, "unknown command 'nosuch'"},
        Case{{"--bogus", "status"}, 2, false, "--bogus"},
        Case{{"--home"}, 2, false, "needs a value"}, Case{{"--portal="}, 2, false, "non-empty"}}) {
    std::ostringstream out, err;
    int code = cli::run(c.args, out, err);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(code, c.code) << joined;
    EXPECT_NE((c.onOut ? out : err).str().find(c.text), std::string::npos)
        << joined << out.str() << err.str();
    // The other stream must stay empty, so a message never goes to both.
    EXPECT_TRUE((c.onOut ? err : out).str().empty()) << joined;
  }
}

TEST(Cli, StatusRefusesArguments) {
  test::TempDir dir;
  auto result = kestrix(dir / "home", {"status", "extra"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(result.out.empty());
  EXPECT_NE(result.err.find("takes no arguments"), std::string::npos);
}

}  // namespace
}  // namespace qx
