#pragma once
// A test sandbox whose portal is the embedded portal on loopback.

#include <functional>
#include <memory>

#include "platform/platform.h"
#include "support/portal_fixture.h"
#include "support/sandbox_platform.h"

namespace qx::test {

class PortalSandbox {
 public:
  PortalSandbox() : sandbox_(SandboxOptions{portal_.baseUrl()}) {}

  portal::PortalServer& portal() { return portal_.server(); }
  SandboxPlatform& sandbox() { return sandbox_; }
  bool runUntil(const std::function<bool()>& condition) { return sandbox_.runUntil(condition); }
  // Points the client at a port where nothing listens, or back at the portal.
  void breakTransport(bool broken) {
    platform().portal.base = broken ? "http://127.0.0.1:9" : portal_.baseUrl();
  }

 private:
  PortalFixture portal_;
  SandboxPlatform sandbox_;
};

}  // namespace qx::test
