#pragma once
// Starts the embedded portal in the background when nothing answers at its address, the way
// some tools start their own server on first use: kestrix-portal runs detached (its own
// session, no terminal, output in <dataDir>/portal.log) and stays up for later commands.
// Blocking; called on the main thread before a command that needs the portal.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/status.h"

namespace qx::linux_host {

struct PortalLaunch {
  std::string baseUrl;                       // "http://127.0.0.1:PORT"
  std::filesystem::path dataDir;             // the portal's data directory
  std::filesystem::path executable;          // empty: portalExecutable()
  std::chrono::milliseconds timeout{15000};  // how long the started portal may take to answer
};

// True when an HTTP server answers at the address within the time-out (any status counts).
bool portalAnswers(const std::string& baseUrl, std::chrono::milliseconds timeout);

// The pid of the portal it started, or 0 when one already answered. An error when the
// address is not a loopback http://127.0.0.1:PORT, the program cannot be started, or it does
// not answer in time.
Result<pid_t> ensurePortalRunning(const PortalLaunch& launch);

// KESTRIX_PORTAL_PROGRAM, else kestrix-portal beside the running program, else the one of this
// build.
std::filesystem::path portalExecutable();

}  // namespace qx::linux_host
