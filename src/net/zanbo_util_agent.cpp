/*
 * Builds the custom user agent and keeps the process-wide full user agent, which is set at most
 * once. setWebViewUserAgent sets it from the first web view agent that is present and wakes every
 * thread in waitForFullUserAgent. getFullUserAgent and the request setters read it under the same
 * mutex the wait uses.
 */
#include <condition_variable>
#include <mutex>

#include "core/lifecycle_hooks.h"
#include "core/services.h"
#include "core/util_net.h"
#include "net/zanbo_util.h"

namespace {

// The full user agent, set once. mutex guards agent and waiters; changed wakes the waiters when
// it is set.
struct FullAgent {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> agent;
  int waiters = 0;
};

FullAgent& fullAgent() {
  return *qx::services().shared<FullAgent>([] { return new FullAgent(); });
}

}  // namespace

std::string QXZanboUtil::getCustomUserAgent() {
  // Rebuilt on each call, so the network status and the other parts are current at that moment.
  return "KestrixClient/ios ve/" + getAppVersion() + " si/" + getUUID() + " ch/" + getChannelId() +
         " ss/" + getScreenSizeString() + " nt/" + QXUtilNet::networkStatusToString();
}

std::string QXZanboUtil::setWebViewUserAgent(const std::optional<std::string>& webViewOwnAgent) {
  std::string combined = checkString(webViewOwnAgent) + "; " + getCustomUserAgent();
  // An absent own agent gives "; " followed by the custom agent, which is returned but never held.
  if (webViewOwnAgent) {
    auto& state = fullAgent();
    std::lock_guard lock(state.mutex);
    // Only the first present agent is held; later calls still return their own combination.
    if (!state.agent) {
      state.agent = combined;
      // Notifying under the lock means no waiter can miss the change between its check and its
      // wait.
      state.changed.notify_all();
    }
  }
  return combined;
}

std::optional<std::string> QXZanboUtil::getFullUserAgent() {
  auto& state = fullAgent();
  std::lock_guard lock(state.mutex);
  return state.agent;
}

bool QXZanboUtil::setFullUserAgentForRequest() {
  auto agent = getFullUserAgent();
  if (!agent) return false;
  qx::callHook(qx::lifecycleHooks().setDefaultUserAgent, *agent);
  return true;
}

void QXZanboUtil::setCustomUserAgentForRequest() {
  qx::callHook(qx::lifecycleHooks().setDefaultUserAgent, getCustomUserAgent());
}

void QXZanboUtil::waitForFullUserAgent() {
  auto& state = fullAgent();
  std::unique_lock lock(state.mutex);
  ++state.waiters;
  // The predicate returns at once when the agent is already held, and it guards against spurious
  // wakeups.
  state.changed.wait(lock, [&] { return state.agent.has_value(); });
  --state.waiters;
}

int QXZanboUtil::fullUserAgentWaiters() {
  auto& state = fullAgent();
  std::lock_guard lock(state.mutex);
  return state.waiters;
}
