#include "hosts/cli/wait.h"

#include <atomic>
#include <memory>
#include <thread>

#include "apps/engine_base.h"
#include "platform/platform.h"

namespace qx::cli {
namespace {

// As often as the main loop looks at conditions changed by other threads.
constexpr std::chrono::milliseconds kCheckInterval{10};

}  // namespace

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(kCheckInterval);
  }
  return true;
}

void drainQueues() {
  auto drained = std::make_shared<std::atomic<bool>>(false);
  platform().mainQueue->post(
      [drained] { engineTaskQueue().background([drained] { *drained = true; }); });
  waitUntil([&] { return drained->load(); }, std::chrono::seconds(10));
}

}  // namespace qx::cli
