#pragma once
// Waiting in a command for what the install engine and the registry report. A waiter registers
// itself before the work starts, so no report is missed. Reports arrive on background threads;
// the flags are atomic.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "apps/app_browser_delegate.h"
#include "apps/install_delegate.h"
#include "hosts/cli/command.h"

namespace qx::cli {

// A long package on a slow disk still installs well within this.
inline constexpr std::chrono::minutes kInstallTimeout{30};

class InstallWaiter {
 public:
  // Waits for the installation of the gameID (queued by anyone, the core's reaction to a
  // finished download among them).
  explicit InstallWaiter(std::string gameID);
  ~InstallWaiter();
  InstallWaiter(const InstallWaiter&) = delete;
  InstallWaiter& operator=(const InstallWaiter&) = delete;

  // Waits until the installation was reported complete; then kSuccess, or kFailure with a
  // message on err when the device refused the package, it was given up, or the wait timed out.
  ExitCode wait(Context& context, std::chrono::milliseconds timeout = kInstallTimeout);

 private:
  struct Observer;
  std::shared_ptr<Observer> observer_;
};

// Reloads the registry and waits until a reload that started after the request has finished;
// false on time-out.
bool reloadRegistry(std::chrono::milliseconds timeout = std::chrono::minutes(1));

}  // namespace qx::cli
