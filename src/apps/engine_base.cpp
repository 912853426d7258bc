#include "apps/engine_base.h"

#include "core/services.h"

namespace qx {

namespace {
// Its own type, apart from the shared task queue's.
struct EngineTaskQueue {
  QXTaskQueue queue{"com.zanbo.engineTaskQueue"};
};
}  // namespace

QXTaskQueue& engineTaskQueue() {
  return qx::services().shared<EngineTaskQueue>([] { return new EngineTaskQueue(); })->queue;
}

}  // namespace qx
