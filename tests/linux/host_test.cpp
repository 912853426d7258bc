/*
 * Checks the Linux host parts: the network type read from a sysfs-style interface tree and its
 * overrides, the device identifiers, the SHA-1 helper, and the headless notice recorder that
 * queues alerts and answers them in order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "hosts/linux/headless_notices.h"
#include "hosts/linux/linux_device.h"
#include "hosts/linux/linux_reachability.h"
#include "hosts/linux/plist_settings_store.h"
#include "hosts/linux/sha1.h"
#include "support/temp_dir.h"

namespace qx::linux_host {
namespace {

// Parent directories are created, so one call builds a whole interface directory.
void writeText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

struct Interface {
  std::string name, type, operstate, uevent;
};

TEST(Reachability, InterfacesDecideTheNetworkType) {
  struct Case {
    std::vector<Interface> interfaces;
    NetworkStatus expected;
  };
  Interface lo{"lo", "772", "unknown", ""}, eth{"eth0", "1", "up", ""},
      ethDown{"eth0", "1", "down", ""};
  // wwan0 is recognised by its name, while usb0 is recognised only by the DEVTYPE line in its
  // uevent.
  Interface wwan{"wwan0", "1", "up", ""}, modem{"usb0", "1", "up", "DEVTYPE=wwan\n"};
  // An Ethernet interface that is down counts as absent, and an Ethernet interface that is up
  // outranks a mobile link.
  for (const Case& c :
       {Case{{lo}, NetworkStatus::NotReachable}, Case{{lo, ethDown}, NetworkStatus::NotReachable},
        Case{{lo, eth}, NetworkStatus::ViaWiFi}, Case{{wwan}, NetworkStatus::ViaMobile},
        Case{{modem}, NetworkStatus::ViaMobile}, Case{{wwan, eth}, NetworkStatus::ViaWiFi}}) {
    // A fresh directory per case keeps interfaces from earlier cases out.
    test::TempDir dir;
    for (const auto& i : c.interfaces) {
      // The values end in a newline as sysfs files do, so the reader has to trim it.
      writeText(dir / i.name / "type", i.type + "\n");
      writeText(dir / i.name / "operstate", i.operstate + "\n");
      writeText(dir / i.name / "uevent", i.uevent);
    }
    EXPECT_EQ(interfaceStatus(dir.path()), c.expected)
        << c.interfaces.size() << " " << c.interfaces[0].name;
  }
}

TEST(Reachability, OverrideFromEnvironmentWinsOverSetting) {
  test::TempDir dir;
  auto settings = std::make_shared<PlistSettingsStore>(dir / "prefs.plist");
  LinuxReachability reachability(settings);
  ::unsetenv("KESTRIX_NETWORK");
  settings->set(kNetworkOverrideSetting, "mobile");
  EXPECT_EQ(reachability.internetStatus(), NetworkStatus::ViaMobile);
  EXPECT_FALSE(reachability.wifiReachable());
  ::setenv("KESTRIX_NETWORK", "none", 1);
  EXPECT_EQ(reachability.internetStatus(), NetworkStatus::NotReachable);
  ::setenv("KESTRIX_NETWORK", "wifi", 1);
  EXPECT_TRUE(reachability.wifiReachable());
  ::unsetenv("KESTRIX_NETWORK");
}

TEST(Device, IdentifiersHaveTheirFormsAndStayStable) {
  LinuxDevice device({320, 568});
  EXPECT_EQ(device.imei(), "");
  EXPECT_EQ(device.imsi(), "");
  // Forty lowercase hex digits, and the same value for a different screen size, so the identifier
  // does not depend on the size passed in.
  EXPECT_TRUE(std::regex_match(device.deviceIdentifier(), std::regex("[0-9a-f]{40}")));
  EXPECT_EQ(device.deviceIdentifier(), LinuxDevice({1, 1}).deviceIdentifier());
  std::string mac = device.macAddress();
  // An empty MAC address is accepted.
  EXPECT_TRUE(mac.empty() || std::regex_match(mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}")))
      << mac;
  EXPECT_FALSE(device.systemVersion().empty());
}

TEST(Sha1, KnownDigests) {
  // Fixed digests for the empty input, for abc, and for a 1000-byte run, which spans several
  // 64-byte blocks.
  EXPECT_EQ(sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(sha1Hex(std::string(1000, 'a')), "291e9a6c66994949b57ba5e650361e98fc36b1ba");
}

TEST(HeadlessNotices, RecordsNoticesAndAnswersAlertsInOrder) {
  HeadlessNotices notices(nullptr);
  notices.statusBar("one", 3);
  notices.floatingError("bad");
  std::vector<std::string> taps;
  notices.alert({"t1", "m1", "OK", "Cancel", [&] { taps.push_back("left1"); },
                 [&] { taps.push_back("right1"); }});
  notices.alert({"t2", "m2", "OK", "Cancel", [&] { taps.push_back("left2"); }, nullptr});
  EXPECT_EQ(notices.texts(NoticeRecord::Kind::StatusBar), std::vector<std::string>{"one"});
  EXPECT_EQ(notices.texts(NoticeRecord::Kind::Error), std::vector<std::string>{"bad"});
  EXPECT_EQ(notices.pendingAlerts(), 2u);
  // Each answer goes to the oldest pending alert, and true runs its right-hand action. The first
  // alert runs right1 and the second only closes, so taps holds just right1. Once no alert is
  // left, answering returns false.
  EXPECT_TRUE(notices.answerAlert(true));
  EXPECT_TRUE(notices.answerAlert(true));  // no right block: only closes
  EXPECT_FALSE(notices.answerAlert(false));
  EXPECT_EQ(taps, std::vector<std::string>{"right1"});
}

}  // namespace
}  // namespace qx::linux_host
