/*
 * Sets up a throwaway home with the Linux platform installed over it, wired to the sandbox's own
 * run loop, manual clock and notices.
 */
#include "support/sandbox_platform.h"

#include "client/client_hooks.h"
#include "hosts/linux/linux_platform.h"
#include "net/http/http_request.h"

namespace qx::test {

SandboxPlatform::SandboxPlatform(SandboxOptions options)
    : notices_(
          std::make_shared<linux_host::HeadlessNotices>(options.echoNotices ? stderr : nullptr)) {
  linux_host::HostOptions host;
  host.home = root();
  host.bundle = options.bundle.empty() ? linux_host::builtBundleDir() : options.bundle;
  host.portal = options.portal;
  host.screen = linux_host::kDefaultScreen;
  host.mainQueue = loop_;
  host.clock = clock_;
  host.notices = notices_;
  // Installing replaces the platform before client hooks connect and connection retries are
  // zeroed.
  installPlatform(linux_host::makeLinuxPlatform(std::move(host)));
  connectClientHooks();
  failConnectionsAtOnce();
}

void failConnectionsAtOnce() {
  // Only the retry count changes; every other current limit is kept.
  HttpLimits limits = HttpRequest::limits();
  limits.connectionRetries = 0;
  HttpRequest::setLimits(limits);
}

bool SandboxPlatform::runUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout) {
  return loop_->runUntil(condition, timeout);
}

}  // namespace qx::test
