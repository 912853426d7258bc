/*
 * Gives the client's identity and device facts by forwarding to the main bundle, the user
 * settings, the pack parameters and the installed platform's device, and builds a few derived
 * texts from them. getDevicePostInfo joins the device values into one query string,
 * getScreenSizeString formats the screen size, and colorWithHex turns a packed 0xRRGGBB number
 * into a color.
 */
#include <cstdio>

#include "core/main_bundle.h"
#include "core/setting_keys.h"
#include "core/user_setting_default.h"
#include "net/pack_params.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"

namespace {
// Dereferences the platform's device on each call, so it assumes a platform with a device is
// installed.
qx::Device& device() { return *qx::platform().device; }
}  // namespace

std::string QXZanboUtil::getAppVersion() { return checkString(QXMainBundle::getVersion()); }
std::optional<std::string> QXZanboUtil::getIdentifier() { return QXMainBundle::getIdentifier(); }
bool QXZanboUtil::isSelfApp(const std::string& identifier) {
  return QXMainBundle::isSelfApp(identifier);
}
bool QXZanboUtil::isFirstLaunch() { return QXUserSettingDefault::isFirstLaunch(); }
bool QXZanboUtil::isFirstLaunchAfterVersionChanged() {
  return QXUserSettingDefault::isFirstLaunchAfterVersionChanged();
}
std::string QXZanboUtil::getUUID() { return QXUserSettingDefault::getUUID(); }
std::string QXZanboUtil::getChannelId() { return QXPackParams::packChannelId(); }
std::string QXZanboUtil::getIMEI() { return device().imei(); }
std::string QXZanboUtil::getIMSI() { return device().imsi(); }
std::string QXZanboUtil::getMacAddress() { return device().macAddress(); }
std::string QXZanboUtil::getDeviceName() { return device().deviceName(); }

std::string QXZanboUtil::getScreenSizeString() {
  qx::ScreenSize size = QXMainBundle::getScreenSize();
  char text[64];
  // Height comes before width, each rounded to no decimals: 667.0 by 375.0 gives "667x375".
  std::snprintf(text, sizeof text, "%0.0fx%0.0f", size.height, size.width);
  return text;
}

std::string QXZanboUtil::getDevicePostInfo() {
  // Values are joined as they are, so an absent identifier gives an empty field such as
  // "imei=&imsi=...".
  return "imei=" + getIMEI() + "&imsi=" + getIMSI() + "&model=" + device().model() +
         "&osVersion=" + device().systemVersion() + "&deviceName=" + getDeviceName() +
         "&screenResolution=" + getScreenSizeString() + "&mac_address=" + getMacAddress() +
         "&udid=" + device().deviceIdentifier();
}

bool QXZanboUtil::cfgIsNotWifiRemind() {
  return qx::platform().settings->getBool(qx::settings::kNotWifiRemind);
}

// Inverted: letting the screen auto-lock means the idle timer is not disabled.
void QXZanboUtil::setAutoLockScreen(bool enabled) { device().setIdleTimerDisabled(!enabled); }

qx::Color QXZanboUtil::colorWithHex(std::uint32_t rgb) {
  // 0x3366FF gives 51/255 = 0.2, 102/255 = 0.4 and 1.0, with alpha 1; bits above the low 24 are
  // ignored.
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1.0};
}
