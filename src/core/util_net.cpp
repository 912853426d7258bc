#include "core/util_net.h"

#include <cctype>

#include "platform/platform.h"

int QXUtilNet::networkStatus() {
  return static_cast<int>(qx::platform().reachability->internetStatus());
}

std::string QXUtilNet::networkStatusToString() {
  switch (networkStatus()) {
    case 1:
      return "3g";
    case 2:
      return "wifi";
    default:
      return "unknown";
  }
}

bool QXUtilNet::IsEnableWIFI() { return qx::platform().reachability->wifiReachable(); }
bool QXUtilNet::IsEnable3G() { return networkStatus() != 0; }
bool QXUtilNet::hasNetwork() { return networkStatus() != 0; }

std::string QXUtilNet::getCarrier(const std::optional<std::string>& imsi) {
  // Too short an IMSI or a network code that is no number names no carrier (rather than
  // reading past the end or as network 0).
  if (!imsi || imsi->size() < 5 || imsi->compare(0, 3, "460") != 0) return "Unknown";
  if (!std::isdigit(static_cast<unsigned char>((*imsi)[3])) ||
      !std::isdigit(static_cast<unsigned char>((*imsi)[4])))
    return "Unknown";
  switch (((*imsi)[3] - '0') * 10 + ((*imsi)[4] - '0')) {
    case 0:
    case 2:
    case 7:
      return "China Mobile";
    case 1:
    case 6:
      return "China Unicom";
    case 3:
    case 5:
      return "China Telecom";
    case 20:
      return "China Tietong";
    default:
      return "Unknown";
  }
}
