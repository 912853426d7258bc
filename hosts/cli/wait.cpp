/*
 * Lets a command thread wait on the core, either for a condition checked through the run loop or
 * for a marker sent through both queues in turn.
 */
#include "hosts/cli/wait.h"

#include <atomic>
#include <memory>

#include "apps/engine_base.h"
#include "core/run_loop.h"
#include "platform/platform.h"

namespace qx::cli {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  return RunLoop::waitOutsideLoop(condition, timeout);
}

void drainQueues() {
  // Shared so the flag stays alive inside the posted tasks even if the ten-second wait below gives
  // up first.
  auto drained = std::make_shared<std::atomic<bool>>(false);
  platform().mainQueue->post(
      [drained] { engineTaskQueue().background([drained] { *drained = true; }); });
  waitUntil([&] { return drained->load(); }, std::chrono::seconds(10));
}

}  // namespace qx::cli
