/*
 * Checks how the main bundle derives its full version name, how QXZanboUtil builds identity
 * values, URLs, user agents and notices, and how opening an app is reported, with each test inside
 * a sandboxed platform. Tests set up state through the sandbox's settings, files under its root
 * and the lifecycle hooks. Expected strings are built from the same getters, so only the format is
 * fixed, not the device values. Notices reach the sandbox only when its main queue runs, so those
 * tests poll with runUntil before reading the records.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core/lifecycle_hooks.h"
#include "core/main_bundle.h"
#include "core/setting_keys.h"
#include "core/string_table.h"
#include "core/user_setting_default.h"
#include "hosts/linux/linux_reachability.h"
#include "net/zanbo_util.h"
#include "support/bundle_copy.h"
#include "support/sandbox_platform.h"

namespace qx {
namespace {

// Five cases: equal short version and build give one of them, different ones give the short
// version, " rv:" and the build (2.0 and 2.0.7 give "2.0 rv:2.0.7"), either one alone is used as
// is, and neither gives no name.
TEST(MainBundle, VersionFullNameFromShortVersionAndBuild) {
  // Each case needs a fresh process-wide dictionary: the child re-runs the program from the start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fields are Values so that a case can leave a key empty with Value().
  struct Case {
    Value shortVersion, build;
    std::optional<std::string> expected;
  };
  int n = 0;
  for (const Case& c : {Case{"2.0", "2.0", "2.0"}, Case{"2.0", "2.0.7", "2.0 rv:2.0.7"},
                        Case{"1.2", Value(), "1.2"}, Case{Value(), "1.2.345", "1.2.345"},
                        Case{Value(), Value(), std::nullopt}}) {
    // Each case gets its own temporary directory holding a copied bundle with both keys replaced.
    test::TempDir dir;
    auto bundle = test::copyBundle(
        dir / "bundle",
        Map{{"CFBundleShortVersionString", c.shortVersion}, {"CFBundleVersion", c.build}});
    // The check runs in a death-test child that exits 0 on a match; the empty pattern accepts any
    // output, so only the exit code decides.
    EXPECT_EXIT(
        {
          test::SandboxOptions options;
          options.bundle = bundle;
          test::SandboxPlatform sandbox(options);
          std::exit(QXMainBundle::getVersionFullName() == c.expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "case " << n++;
  }
}

// The UUID is created once and then kept, and the user agent, screen size and device info follow
// fixed orders and separators.
TEST(ZanboUtil, IdentityValuesHaveTheirForms) {
  test::SandboxPlatform sandbox;
  // With the network override set to mobile, the agent's network field reads nt/3g.
  sandbox.platform().settings->set(linux_host::kNetworkOverrideSetting, "mobile");
  std::string uuid = QXZanboUtil::getUUID();
  // An uppercase version-4 form: the version digit is 4, and the variant digit is 8, 9, A or B.
  EXPECT_TRUE(std::regex_match(
      uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
  // A second call returns the same UUID, which is also the one saved under kUuidSelf.
  EXPECT_EQ(QXZanboUtil::getUUID(), uuid);
  EXPECT_EQ(sandbox.platform().settings->getString(settings::kUuidSelf), uuid);
  EXPECT_EQ(QXZanboUtil::getScreenSizeString(), "568x320");
  // The agent joins tagged fields with spaces: version, uuid, channel, screen size and network.
  EXPECT_EQ(QXZanboUtil::getCustomUserAgent(), "KestrixClient/ios ve/1.5 si/" + uuid + " ch/" +
                                                   QXZanboUtil::getChannelId() +
                                                   " ss/568x320 nt/3g");
  EXPECT_TRUE(QXZanboUtil::isSelfApp("com.kestrix.client"));
  // Only the full identifier counts, not a prefix of it.
  EXPECT_FALSE(QXZanboUtil::isSelfApp("com.kestrix"));
  auto& device = *sandbox.platform().device;
  // imei and imsi stay empty, and the other fields come from the sandbox device in this order.
  EXPECT_EQ(QXZanboUtil::getDevicePostInfo(),
            "imei=&imsi=&model=" + device.model() + "&osVersion=" + device.systemVersion() +
                "&deviceName=" + device.deviceName() + "&screenResolution=568x320&mac_address=" +
                device.macAddress() + "&udid=" + device.deviceIdentifier());
  // 0xFF8000 splits into the bytes 255, 128 and 0, each divided by 255, with alpha 1.
  EXPECT_EQ(QXZanboUtil::colorWithHex(0xFF8000), (Color{1.0, 128 / 255.0, 0.0, 1.0}));
}

TEST(ZanboUtil, PortalUrlsCarryTheIdentityParameters) {
  test::SandboxPlatform sandbox;
  std::filesystem::create_directories(sandbox.root() / "Documents/html");
  // The leading spaces and the trailing space and CR LF are trimmed, leaving 20240101 as the
  // template version.
  std::ofstream(sandbox.root() / "Documents/html/version") << "  20240101 \r\n";
  std::string uuid = QXZanboUtil::getUUID();
  std::string channel = QXZanboUtil::getChannelId();
  std::string identity =
      "platform=ios&version=1.5&uuid=" + uuid + "&ch=" + channel + "&template_version=20240101";
  // Without a query the identity follows "?". With a query it is joined by "&", and any extra
  // parameters follow after another "&", unescaped.
  EXPECT_EQ(QXZanboUtil::getUrlStr("http://p/x.html"), "http://p/x.html?" + identity);
  EXPECT_EQ(QXZanboUtil::getUrlStr("http://p/x.html?id=3", "a=b c"),
            "http://p/x.html?id=3&" + identity + "&a=b c");
  // Read once: a later change of the file is not seen by this process.
  std::ofstream(sandbox.root() / "Documents/html/version") << "20250101";
  EXPECT_EQ(QXZanboUtil::getLocalPageVersion(), "20240101");
}

TEST(ZanboUtil, LocalPagePaths) {
  test::SandboxPlatform sandbox;
  std::string html = (sandbox.root() / "Documents/html").string();
  EXPECT_EQ(QXZanboUtil::getLocalPageDir(), html);
  EXPECT_EQ(QXZanboUtil::getLocalPageGuideDir(), html + "/tiro_guide_images/picture");
  EXPECT_EQ(QXZanboUtil::getLocalPageGuideIconDir(), html + "/tiro_guide_images/icon");
  // Reflects the disk: false until the directory is created on the next line.
  EXPECT_FALSE(QXZanboUtil::isLocalPageGuideDirExist());
  std::filesystem::create_directories(QXZanboUtil::getLocalPageGuideDir());
  EXPECT_TRUE(QXZanboUtil::isLocalPageGuideDirExist());
  // A leading ".." is dropped from the page name, so "..index.html" maps to html/index.html.
  EXPECT_EQ(QXZanboUtil::getLocalPage("..index.html"), "file://" + html + "/index.html");
  // Query values are percent-encoded: the space becomes %20 here, and "&" becomes %26 below.
  EXPECT_EQ(QXZanboUtil::getLocalPageWithGameID("g 1", "detail.html"),
            "file://" + html + "/detail.html?gid=g%201");
  EXPECT_EQ(QXZanboUtil::getLocalPageSearch("a&b"), "file://" + html + "/srhout.html?kwds=a%26b");
}

TEST(ZanboUtil, FullUserAgentIsFixedByTheFirstWebViewThatGaveItsOwn) {
  test::SandboxPlatform sandbox;
  std::vector<std::string> defaults;
  // Records each agent that the utility installs as the default, in order.
  lifecycleHooks().setDefaultUserAgent = [&](const std::string& agent) {
    defaults.push_back(agent);
  };
  // While no web view has given a full agent, this returns false and installs nothing.
  EXPECT_FALSE(QXZanboUtil::setFullUserAgentForRequest());
  EXPECT_FALSE(QXZanboUtil::getFullUserAgent());
  std::string custom = QXZanboUtil::getCustomUserAgent();
  // Each call returns the given agent, "; " and the custom agent. nullopt gives an empty prefix
  // and fixes nothing, the first real agent fixes the full one, and later agents only change the
  // return value.
  EXPECT_EQ(QXZanboUtil::setWebViewUserAgent(std::nullopt), "; " + custom);
  EXPECT_FALSE(QXZanboUtil::getFullUserAgent());
  EXPECT_EQ(QXZanboUtil::setWebViewUserAgent("WebKit/1"), "WebKit/1; " + custom);
  EXPECT_EQ(QXZanboUtil::setWebViewUserAgent("WebKit/2"), "WebKit/2; " + custom);
  EXPECT_EQ(QXZanboUtil::getFullUserAgent(), "WebKit/1; " + custom);
  EXPECT_TRUE(QXZanboUtil::setFullUserAgentForRequest());
  QXZanboUtil::setCustomUserAgentForRequest();
  // The full agent is installed first, then the custom agent alone.
  EXPECT_EQ(defaults, (std::vector<std::string>{"WebKit/1; " + custom, custom}));
}

TEST(ZanboUtil, NoticesAndAlertsReachTheScreenOnTheMainQueue) {
  test::SandboxPlatform sandbox;
  using Kind = linux_host::NoticeRecord::Kind;
  bool left = false;
  QXZanboUtil::notifyStatusBar("s");
  QXZanboUtil::notifyOKToView("ok");
  QXZanboUtil::notifyErrorToView("err");
  QXZanboUtil::alertAfterBtnLeft("m", [&] { left = true; });
  // Nothing has been posted yet: notices wait for the main queue.
  EXPECT_TRUE(sandbox.notices().records().empty());
  ASSERT_TRUE(sandbox.runUntil([&] { return sandbox.notices().pendingAlerts() == 1; }));
  EXPECT_EQ(sandbox.notices().texts(Kind::StatusBar), std::vector<std::string>{"s"});
  EXPECT_EQ(sandbox.notices().texts(Kind::Ok), std::vector<std::string>{"ok"});
  EXPECT_EQ(sandbox.notices().texts(Kind::Error), std::vector<std::string>{"err"});
  // An alert shows the localized title, ": ", the message and both localized buttons in brackets.
  EXPECT_EQ(sandbox.notices().texts(Kind::Alert),
            std::vector<std::string>{localizedString("alertTitle") + ": m [" +
                                     localizedString("alertBtnOK") + "] [" +
                                     localizedString("alertBtnCancel") + "]"});
  // Keeps the comparison above from passing on empty button labels.
  EXPECT_FALSE(localizedString("alertBtnCancel").empty());
  // Answering false runs the callback given for the left button.
  ASSERT_TRUE(sandbox.notices().answerAlert(false));
  EXPECT_TRUE(left);
}

TEST(ZanboUtil, OpeningAnAppReportsEachOutcome) {
  test::SandboxPlatform sandbox;
  auto& hooks = lifecycleHooks();
  std::vector<std::string> played;
  std::vector<bool> results;
  auto record = [&](bool opened) { results.push_back(opened); };
  // With the default hooks, opening is tried and fails.
  QXZanboUtil::openApp("com.a", record);  // not installed: opening is tried and fails
  hooks.canOpenApp = [](const std::string& id) { return id != "com.closed"; };
  hooks.openApp = [](const std::string& id) { return id == "com.good"; };
  hooks.addPlayedApp = [&](const std::string& id) { played.push_back(id); };
  QXZanboUtil::openApp("com.closed", record);
  QXZanboUtil::openApp("com.bad", record);
  QXZanboUtil::openApp("com.good", record);
  // Results arrive synchronously: only an app that both can be opened and opens reports true.
  EXPECT_EQ(results, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(played, std::vector<std::string>{"com.good"});
  // Each failure posts one status-bar notice. An app that cannot be opened gets a different text
  // from one that failed to open.
  ASSERT_TRUE(sandbox.runUntil([&] { return sandbox.notices().records().size() == 3; }));
  EXPECT_EQ(sandbox.notices().texts(linux_host::NoticeRecord::Kind::StatusBar),
            (std::vector<std::string>{"打开应用失败！", "不能打开此应用", "打开应用失败！"}));
}

// Quoted key-value pairs ending in ";" are kept, with \" and \n unescaped. Comments, a line with
// an unquoted key and an unterminated last pair are dropped.
TEST(StringTable, ParsesQuotedPairsSkippingCommentsAndBrokenLines) {
  Map table = parseStringTable(
      "/* c */ \"a\" = \"1\";\n// line\n\"b\"=\"say \\\"hi\\\"\\n\" ;\nbroken = \"x\";\n\"c\" = "
      "\"3\";\n\"d\" = \"open");
  EXPECT_EQ(table, (Map{{"a", "1"}, {"b", "say \"hi\"\n"}, {"c", "3"}}));
}

}  // namespace
}  // namespace qx
