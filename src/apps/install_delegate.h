#pragma once
// What the install engine tells its observers. Every operation does nothing by default. Each is
// called on the thread that runs the installation or removal, a background thread for every
// caller; an observer moves to the main queue itself for any interface work.

#include <string>

#include "apps/download_record.h"
#include "apps/engine_base.h"

class QXInstallDelegate : public virtual qx::EngineObserver {
 public:
  virtual void addInstallingToQueue(const QXDownloadRecordPtr& /*record*/) {}
  virtual void installBegin(const QXDownloadRecordPtr& /*record*/) {}
  // The installation call returned, whatever its result (observers learn the outcome from the
  // registry; the engine also keeps the result, see lastInstallResultWithGameID).
  virtual void installComplete(const QXDownloadRecordPtr& /*record*/) {}
  virtual void unInstallBegin(const std::string& /*identifier*/) {}
  // The service accepted the removal.
  virtual void unInstallComplete(const std::string& /*identifier*/) {}
};
