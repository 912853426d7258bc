#include "hosts/cli/download_queue.h"

#include <chrono>
#include <memory>

#include "apps/app_mgr_core.h"
#include "apps/download_engine.h"

namespace qx::cli {

void loadDownloadQueue(RunLoop& loop) {
  QXDownloadEngine& engine = QXAppMgrCore::downloadEngine();
  // The engine task queue is serial: the marker runs after a load queued before it. It comes
  // back through the main queue, which wakes the loop.
  auto reached = std::make_shared<bool>(false);
  QXDownloadEngine::engineTaskQueue().background([reached] {
    QXDownloadEngine::engineTaskQueue().foreground([reached] { *reached = true; });
  });
  loop.runUntil([&] { return *reached; }, std::chrono::seconds(30));
  if (!engine.isDownloadingCfgLoaded()) engine.loadDownloadingCfg();
}

}  // namespace qx::cli
