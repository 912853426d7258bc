#pragma once
// The embedded portal for tests: in-process on an ephemeral 127.0.0.1 port with a temporary
// data directory (PortalFixture), or as a separate kestrix-portal process (PortalProcess).

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "portal/portal_server.h"
#include "support/temp_dir.h"

namespace qx::test {

// The identity parameters of a well-behaved client, for requests that tests make by hand.
inline constexpr char kTestIdentityQuery[] =
    "platform=ios&version=1.5&uuid=0F8E7A6B-1C2D-4E3F-8A9B-0C1D2E3F4A5B&ch=KD_18&"
    "template_version=2026010101";

class PortalFixture {
 public:
  // Starts at once; a failure to start is reported as a test failure. The data directory is
  // a fresh temporary one unless the options name one.
  explicit PortalFixture(portal::PortalOptions options = {});

  portal::PortalServer& server() { return *server_; }
  portal::PortalServer* operator->() { return server_.get(); }
  std::string baseUrl() const { return server_->baseUrl(); }
  // A protocol URL: the path with the identity parameters, then "&" and `extra` when given.
  std::string protocolUrl(const std::string& path, const std::string& extra = "") const;
  const std::filesystem::path& dataDir() const { return dataDir_; }

 private:
  TempDir temp_;
  std::filesystem::path dataDir_;
  std::unique_ptr<portal::PortalServer> server_;
};

// kestrix-portal in a process of its own, on a port it picks, stopped with SIGTERM on
// destruction.
class PortalProcess {
 public:
  static Result<std::unique_ptr<PortalProcess>> start(
      const std::filesystem::path& dataDir, const std::vector<std::string>& extraArgs = {});
  ~PortalProcess();
  PortalProcess(const PortalProcess&) = delete;
  PortalProcess& operator=(const PortalProcess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& baseUrl() const { return baseUrl_; }
  // Sends SIGTERM and waits; the exit status, or -1 when it did not exit normally.
  int stop();

 private:
  PortalProcess(pid_t pid, std::string baseUrl) : pid_(pid), baseUrl_(std::move(baseUrl)) {}
  pid_t pid_;
  std::string baseUrl_;
  int exitStatus_ = -1;
  bool stopped_ = false;
};

// The built kestrix-portal program.
std::filesystem::path portalExecutable();

}  // namespace qx::test
