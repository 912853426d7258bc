#pragma once
// Crash capture is the host's: catching a fatal signal or an escaping exception and writing a
// report safely from that state needs the operating system's own means.

#include <filesystem>
#include <string>

namespace qx {

class CrashReporter {
 public:
  virtual ~CrashReporter() = default;
  // From now on a crash leaves a plain-text report at reportPath, replacing any earlier one: the
  // device information, the exception's name, its reason and the call stack. A second call
  // replaces the path and the device information.
  virtual void install(const std::filesystem::path& reportPath, std::string deviceInfo) = 0;
};

}  // namespace qx
