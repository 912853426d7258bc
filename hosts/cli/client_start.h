#pragma once
// Starting the client inside the command-line process, in the order every host follows:
// install the platform, settle the launch flags (initializeSetting), fix the full user agent
// (there is no web view here, so the host supplies its own agent), then launch.

#include <memory>
#include <string>

#include "client/app_delegate.h"
#include "core/run_loop.h"

namespace qx::cli {

struct GlobalOptions {
  std::string home;    // empty: KESTRIX_HOME or the default
  std::string portal;  // empty: KESTRIX_PORTAL or the default
  std::string device;  // the virtual device's directory; empty: KESTRIX_DEVICE or <home>/Device
};

struct StartedClient {
  std::shared_ptr<RunLoop> loop;
  AppDelegate app;
};

// The agent this host reports as its own web view's.
std::string headlessAgent();
std::unique_ptr<StartedClient> startClient(const GlobalOptions& options);

}  // namespace qx::cli
