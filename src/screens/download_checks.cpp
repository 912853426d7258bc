/*
 * Formats byte counts as megabytes and gates a download start on the network state. With no
 * network it only posts a status-bar notice. Off Wi-Fi with the reminder setting on, it raises an
 * alert whose buttons run the caller's callbacks. Otherwise it calls start directly.
 */
#include "screens/download_checks.h"

#include <cstdio>

#include "core/string_table.h"
#include "core/util_net.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"

namespace qx {

std::string megabytes(std::uint64_t bytes, int decimals) {
  char text[32];
  // Divides by 1024 twice, so 1572864 bytes with one decimal give "1.5".
  std::snprintf(text, sizeof text, "%0.*f", decimals, static_cast<double>(bytes) / 1024 / 1024);
  return text;
}

namespace {

// The message's "%@" takes the size; the table is data, so it is never used as a format.
std::string reminderMessage(std::uint64_t bytes) {
  std::string message = localizedString("alertNotWifiRemind");
  // Only the first "%@" is filled, and always at one decimal.
  if (auto at = message.find("%@"); at != std::string::npos)
    message.replace(at, 2, megabytes(bytes));
  return message;
}

}  // namespace

DownloadCheck startDownloadWithChecks(std::uint64_t bytes, const std::function<void()>& start,
                                      const std::function<void()>& declined) {
  if (!QXUtilNet::hasNetwork()) {
    QXZanboUtil::notifyStatusBar("无网络连接");
    return DownloadCheck::Refused;
  }
  if (QXZanboUtil::cfgIsNotWifiRemind() && !QXUtilNet::IsEnableWIFI()) {
    Alert alert;
    alert.title = localizedString("alertTitleDownload");
    alert.message = reminderMessage(bytes);
    alert.leftTitle = localizedString("alertBtnDownload");
    alert.rightTitle = localizedString("alertBtnCancel");
    alert.onLeft = start;
    alert.onRight = declined;
    platform().notices->alert(std::move(alert));
    // Neither callback has run yet; the alert runs start on its left button and declined, which
    // may be empty, on its right.
    return DownloadCheck::Asked;
  }
  start();
  return DownloadCheck::Started;
}

}  // namespace qx
