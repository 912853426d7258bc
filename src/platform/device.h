#pragma once
// What the device tells about itself, and the screen. Absent identifiers are empty strings.

#include <string>

namespace qx {

struct ScreenSize {
  double width = 0;   // points
  double height = 0;  // points
};

class Device {
 public:
  virtual ~Device() = default;
  virtual std::string imei() const = 0;
  virtual std::string imsi() const = 0;
  virtual std::string macAddress() const = 0;  // "%02X:..." upper case, or ""
  virtual std::string deviceName() const = 0;  // marketing name of the model
  virtual std::string model() const = 0;       // the platform's model string
  virtual std::string systemVersion() const = 0;
  virtual std::string deviceIdentifier() const = 0;  // stable, 40 hex digits
  virtual ScreenSize screenSize() const = 0;         // zero when there is no main screen
  // Keeps the screen from locking while long transfers run.
  virtual void setIdleTimerDisabled(bool disabled) = 0;
};

}  // namespace qx
