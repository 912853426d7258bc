#pragma once
// Crash capture. An exception escaping to std::terminate and the fatal signals (SIGSEGV, SIGABRT,
// SIGBUS, SIGILL, SIGFPE) leave a plain-text report in one file, replacing any earlier report;
// nothing is sent at that moment (QXPostLog uploads it at the next activation).
//
// Everything the signal handler needs (the file names, the fixed text with the device
// information) is prepared at installation, so the handler itself only uses async-signal-safe
// calls: open, write, fsync, rename, raise, backtrace, on an alternate signal stack. The report
// carries the device information, the exception's name (the C++ type, or the signal), its reason
// and the call stack, one line per frame. The report is written to
// "<path>.tmp" and renamed over the report, so a reader never sees half of one.

#include <filesystem>
#include <string>

#include "platform/crash_reporter.h"

namespace qx {

// Installs the terminate handler and the fatal-signal handlers; called once per process on the
// main thread before any screen exists. A second call replaces the prepared text and path.
void installCrashHandlers(const std::filesystem::path& reportPath, std::string deviceInfo);

namespace linux_host {

class SignalCrashReporter final : public CrashReporter {
 public:
  void install(const std::filesystem::path& reportPath, std::string deviceInfo) override {
    installCrashHandlers(reportPath, std::move(deviceInfo));
  }
};

}  // namespace linux_host

}  // namespace qx

// The terminate handler: writes the report of the exception in flight (its type and what()), then
// aborts without letting the SIGABRT handler overwrite the report.
[[noreturn]] void uncaughtExceptionHandler();
