#pragma once
// The subscriber identity of the SIM, from the platform. Thread-safe.

#include <optional>
#include <string>

class QXPriDeviceInfo {
 public:
  // Absent when there is no SIM.
  static std::optional<std::string> getDeviceIMSI();
};
