#pragma once
// The facade through which the client reaches its identity and environment: versions, UUID,
// channel, device identifiers, user agents, identity parameters on URLs, notices and alerts,
// opening installed applications and the local page paths. Class operations only; all are
// thread-safe. Notices and alerts move themselves onto the main queue.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/util_version.h"

namespace qx {
struct Color {
  double red = 0, green = 0, blue = 0, alpha = 1;
  bool operator==(const Color&) const = default;
};
}  // namespace qx

class QXZanboUtil {
 public:
  // Identity.
  static std::string getAppVersion();  // "" when the bundle gives none
  static std::optional<std::string> getIdentifier();
  static bool isSelfApp(const std::string& identifier);
  static bool isFirstLaunch();
  static bool isFirstLaunchAfterVersionChanged();
  static std::string getUUID();
  static std::string getChannelId();
  static std::string getIMEI();
  static std::string getIMSI();
  static std::string getMacAddress();
  static std::string getDeviceName();
  static std::string checkString(const std::optional<std::string>& text) {
    return text.value_or("");
  }
  // "<height>x<width>" of the main screen in whole points.
  static std::string getScreenSizeString();
  // The body of the activation and crash reports (values not URL-encoded).
  static std::string getDevicePostInfo();

  // User agents. The full user agent is "<web view's own agent>; <custom agent>", fixed by the
  // first web view whose own agent was obtained, and held for the rest of the process.
  static std::string getCustomUserAgent();
  // Combines the web view's own agent (absent when it could not be read) with the custom agent,
  // holds the result as the full user agent when none is held yet and the own agent is present,
  // and returns the combined string for the caller to set on its web view.
  static std::string setWebViewUserAgent(const std::optional<std::string>& webViewOwnAgent);
  static std::optional<std::string> getFullUserAgent();
  // Makes the held full user agent the transfer facility's default; false when none is held.
  static bool setFullUserAgentForRequest();
  static void setCustomUserAgentForRequest();
  // Blocks the calling thread (never the main queue's) until a full user agent is held.
  static void waitForFullUserAgent();
  // The threads blocked in waitForFullUserAgent() now.
  static int fullUserAgentWaiters();

  // URLs: the identity parameters platform, version, uuid, ch, template_version appended; then
  // "&" and the extra text (unencoded) when it is not empty.
  static std::string getUrlStr(const std::string& url, const std::string& extra = {});

  // Versions.
  static int compareVersion(const std::optional<std::string>& a,
                            const std::optional<std::string>& b) {
    return QXUtilVersion::compareVersion(a, b);
  }

  // Settings and device.
  static bool cfgIsNotWifiRemind();
  static void setAutoLockScreen(bool enabled);
  static qx::Color colorWithHex(std::uint32_t rgb);

  // Notices and alerts, shown on the main queue.
  static void notifyStatusBar(const std::string& text);
  static void notifyOKToView(const std::string& text);
  static void notifyErrorToView(const std::string& text);
  // The left button (cancel position) carries the title and runs the block; the right one,
  // localised "alertBtnCancel", only closes the alert.
  static void alertAfterBtnLeft(const std::string& message, const std::string& title,
                                const std::string& leftTitle, std::function<void()> leftBlock);
  static void alertAfterBtnLeft(const std::string& message, std::function<void()> leftBlock);

  // Opening an installed application; the block learns whether it opened.
  static void openApp(const std::string& identifier, std::function<void(bool)> block = nullptr);

  // Local pages, under the documents directory's "html".
  static std::string getLocalPageDir();
  static std::string getLocalPageGuideDir();
  static std::string getLocalPageGuideIconDir();
  static bool isLocalPageGuideDirExist();
  // "file://" URL of the page (leading "." of the name dropped).
  static std::string getLocalPage(const std::string& fileName);
  static std::string getLocalPageWithGameID(const std::string& gameId, const std::string& fileName);
  static std::string getLocalPageSearch(const std::string& keyword);
  // The trimmed text of html/version ("" when missing), read on first use and held until templates
  // are unpacked again (reloadLocalPageVersion), so the next question to the portal names the
  // templates that are really there.
  static std::string getLocalPageVersion();
  static void reloadLocalPageVersion();
};
