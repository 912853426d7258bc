#include "hosts/cli/client_cycle.h"

#include <atomic>
#include <memory>

#include "core/task_queue.h"
#include "stats/log_collect.h"
#include "stats/post_log.h"
#include "sync/update_data_manager.h"

namespace qx::cli {

bool activateAndSettle(StartedClient& client, std::chrono::milliseconds bound) {
  client.app.applicationDidBecomeActive();
  // The shared background queue is serial: this marker runs after the activation block.
  auto activated = std::make_shared<std::atomic<bool>>(false);
  QXTaskQueue::sharedInstance().background([activated] { *activated = true; });
  return client.loop->runUntil(
      [&] {
        return *activated && QXPostLog::pendingReports() == 0 && !QXUpdateDataManager::isBusy();
      },
      bound);
}

bool resignAndFlush(StartedClient& client, std::chrono::milliseconds bound) {
  client.app.applicationWillResignActive();
  // The upload is queued on the shared background queue; wait for it to be queued, then answered.
  auto queued = std::make_shared<std::atomic<bool>>(false);
  QXTaskQueue::sharedInstance().background([queued] { *queued = true; });
  return client.loop->runUntil(
      [&] { return *queued && QXLogCollect::sharedInstance().pendingUploads() == 0; }, bound);
}

}  // namespace qx::cli
