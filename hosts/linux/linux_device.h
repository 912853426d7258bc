#pragma once
// The host as a device: no IMEI or IMSI (""), the MAC address of the first non-loopback
// interface, a stable 40-hex identifier derived from the machine id, names from uname, and a
// configured screen size. Thread-safe; values are read once at construction.

#include <atomic>
#include <string>

#include "platform/device.h"

namespace qx::linux_host {

class LinuxDevice final : public Device {
 public:
  explicit LinuxDevice(ScreenSize screen);
  std::string imei() const override { return {}; }
  std::string imsi() const override { return {}; }
  std::string macAddress() const override { return mac_; }
  std::string deviceName() const override { return name_; }
  std::string model() const override { return model_; }
  std::string systemVersion() const override { return version_; }
  std::string deviceIdentifier() const override { return identifier_; }
  ScreenSize screenSize() const override { return screen_; }
  void setIdleTimerDisabled(bool disabled) override { idleTimerDisabled_ = disabled; }
  bool idleTimerDisabled() const { return idleTimerDisabled_; }

 private:
  std::string mac_, name_, model_, version_, identifier_;
  ScreenSize screen_;
  std::atomic<bool> idleTimerDisabled_{false};
};

// "%02X:..." of the first non-loopback interface with a link address; "" when there is none.
std::string firstMacAddress();
// 40 hex digits from the machine id (the host name when the machine has no id).
std::string machineDeviceIdentifier();

}  // namespace qx::linux_host
