/*
 * Reads the IMSI through qx::platform().device; an empty one becomes nullopt.
 */
#include "core/pri_device_info.h"

#include "platform/platform.h"

std::optional<std::string> QXPriDeviceInfo::getDeviceIMSI() {
  std::string imsi = qx::platform().device->imsi();
  if (imsi.empty()) return std::nullopt;
  return imsi;
}
