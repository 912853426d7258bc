#include "apps/engine_base.h"

namespace qx {

QXTaskQueue& engineTaskQueue() {
  // Leaked on purpose: engines live for the whole process and may post to it until the end.
  static QXTaskQueue* queue = new QXTaskQueue("com.zanbo.engineTaskQueue");
  return *queue;
}

}  // namespace qx
