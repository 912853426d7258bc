#pragma once
// What the update engine tells its observers, on the refreshing thread. Every operation does
// nothing by default.

#include "apps/download_record.h"
#include "apps/engine_base.h"

class QXUpdateDelegate : public virtual qx::EngineObserver {
 public:
  // One upgrade found; it is already in the engine's list.
  virtual void fetchUpdate(const QXDownloadRecordPtr& /*record*/) {}
  // A refresh succeeded.
  virtual void fetchUpdateListComplete() {}
};
