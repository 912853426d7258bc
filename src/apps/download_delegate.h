#pragma once
// What the download engine tells its observers. Every operation does nothing by default, so an
// observer implements only what it needs. Start, headers, data and completion arrive on the main
// queue after the record was updated; failure and queue-finished come straight from the transfer
// facility's callbacks, which also run on the main queue.

#include <memory>

#include "apps/download_record.h"
#include "apps/engine_base.h"
#include "net/http/http_types.h"

class QXDownloadDelegate : public virtual qx::EngineObserver {
 public:
  virtual void fetchStart(const qx::HttpRequestPtr& /*request*/,
                          const QXDownloadRecordPtr& /*record*/) {}
  virtual void fetchHeader(const qx::HttpRequestPtr& /*request*/,
                           const QXDownloadRecordPtr& /*record*/) {}
  virtual void fetchReceiveData(const qx::HttpRequestPtr& /*request*/,
                                const QXDownloadRecordPtr& /*record*/) {}
  virtual void fetchComplete(const qx::HttpRequestPtr& /*request*/,
                             const QXDownloadRecordPtr& /*record*/) {}
  virtual void fetchFailed(const qx::HttpRequestPtr& /*request*/,
                           const QXDownloadRecordPtr& /*record*/) {}
  virtual void queueComplete() {}
};
