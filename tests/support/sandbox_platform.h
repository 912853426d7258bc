#pragma once
// A test's platform: a temporary application root with the Linux platform installed over it, the
// test's RunLoop as main queue, a ManualClock, quiet headless notices that the test reads and
// answers, and the bundle of this build. It owns the client's services, so the engines, queues
// and stores a case uses are its own; the platform stays installed until the next sandbox. File
// downloads fail at the first dropped connection (see failConnectionsAtOnce).

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/run_loop.h"
#include "core/services.h"
#include "hosts/linux/headless_notices.h"
#include "hosts/linux/virtual_device.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace qx::test {

struct SandboxOptions {
  // Nothing listens there, so a stray request fails at once; portal tests pass their server's.
  std::string portal = "http://127.0.0.1:9";
  std::filesystem::path bundle;  // empty: the bundle of this build
  bool echoNotices = false;      // print notices to standard error too
};

// Most tests look at each attempt's outcome: a dropped or refused connection then fails the
// transfer at once instead of being retried after a wait. Tests of those retries set their own
// limits (HttpRequest::setLimits).
void failConnectionsAtOnce();

class SandboxPlatform {
 public:
  explicit SandboxPlatform(SandboxOptions options = {});
  SandboxPlatform(const SandboxPlatform&) = delete;
  SandboxPlatform& operator=(const SandboxPlatform&) = delete;

  const std::filesystem::path& root() const { return root_.path(); }
  RunLoop& loop() { return *loop_; }
  ManualClock& clock() { return *clock_; }
  linux_host::HeadlessNotices& notices() { return *notices_; }
  Platform& platform() { return qx::platform(); }
  // The installer and launcher, a virtual device under root()/Device.
  linux_host::VirtualDevice& device() {
    return static_cast<linux_host::VirtualDevice&>(*platform().installer);
  }
  // Runs the main queue until the condition holds or the time-out passes.
  bool runUntil(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  TempDir root_;
  std::shared_ptr<RunLoop> loop_ = std::make_shared<RunLoop>();
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<linux_host::HeadlessNotices> notices_;
  // Last, so it goes first: work already due ends and the services are destroyed while the root
  // and the main queue are still there.
  Services services_;
};

}  // namespace qx::test
