// The network-state listener writes one "network" record per change of network, and one at stop.

#include "stats/net_state_listener.h"

#include <gtest/gtest.h>

#include "hosts/linux/linux_reachability.h"
#include "stats/log_collect.h"
#include "stats/portal_sandbox.h"

namespace qx {
namespace {

// The network is set through the override setting that linux_host reads, so a test can switch
// networks without real hardware.
void setNetwork(const char* name) {
  platform().settings->set(linux_host::kNetworkOverrideSetting, name);
}

TEST(NetStateListener, OneRecordPerChangeWithTheSecondsOfThePeriod) {
  test::PortalSandbox env;
  setNetwork("wifi");
  QXNetStateListener::start();

  // The wifi period lasts 42 seconds on the sandbox clock before the switch.
  env.sandbox().clock().advance(42);
  setNetwork("mobile");
  // The change is noticed asynchronously, so the test waits until the listener reports mobile
  // before moving the clock again.
  ASSERT_TRUE(env.runUntil([] {
    return QXNetStateListener::sharedListener()->curNetState() == NetworkStatus::ViaMobile;
  }));

  env.sandbox().clock().advance(5);
  QXNetStateListener::stop();
  QXLogCollect::stop();
  const std::map<std::string, std::int64_t> expected{{"network`3g`Unknown`42", 1},
                                                     {"network`3g`Unknown`5", 1}};
  // The result of runUntil is not checked here; the EXPECT that follows reports any difference in
  // the counts.
  env.runUntil([&] { return env.portal().inbox().statisticCounts() == expected; });
  EXPECT_EQ(env.portal().inbox().statisticCounts(), expected);
}

}  // namespace
}  // namespace qx
