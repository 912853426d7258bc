/*
 * Builds the client for one process: a fresh run loop becomes the main queue of the installed
 * Linux platform, HTTP limits from the environment are applied (a bad setting only warns), then
 * hooks, launch flags, user agent and launch follow in a fixed order. Every step after
 * installPlatform can read the platform, so it comes first.
 */
#include "hosts/cli/client_start.h"

#include "base/log.h"
#include "client/client_hooks.h"
#include "core/main_bundle.h"
#include "core/user_setting_default.h"
#include "hosts/cli/http_limits_option.h"
#include "hosts/linux/linux_platform.h"
#include "net/zanbo_util.h"

namespace qx::cli {

std::string headlessAgent() {
  // A bundle without a version gives "Kestrix/0 (X11; Linux; headless)".
  return "Kestrix/" + QXMainBundle::getVersion().value_or("0") + " (X11; Linux; headless)";
}

std::unique_ptr<StartedClient> startClient(const GlobalOptions& options) {
  auto client = std::make_unique<StartedClient>();
  client->loop = std::make_shared<RunLoop>();
  linux_host::HostOptions host;
  host.home = options.home;
  host.portal = options.portal;
  host.deviceDir = options.device;
  host.mainQueue = client->loop;
  installPlatform(linux_host::makeLinuxPlatform(std::move(host)));
  if (Status limits = applyHttpLimitsFromEnvironment(); !limits) warnUser(limits.message());
  connectClientHooks();
  // Before anything is queued or read: the launch flags hold for the whole run from here on.
  initializeSetting();
  QXZanboUtil::setWebViewUserAgent(headlessAgent());
  client->app.didFinishLaunchingWithOptions();
  return client;
}

}  // namespace qx::cli
