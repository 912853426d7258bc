#pragma once
// Owns the package-management engines and wires them together: it is the single delegate of the
// reporting engines, so it hears every step after the registered observers, and it turns some of
// those steps into work for another engine. Everything else reaches the engines through its class
// accessors.
//
// Threads: events reach the core on the reporting engine's thread (download events on the main
// queue, install events on the installing thread, registry events on the reload thread). Besides
// the engines the core keeps only what its first start recovered, under its own lock.

#include <memory>
#include <mutex>
#include <string>

#include "apps/app_browser_delegate.h"
#include "apps/download_delegate.h"
#include "apps/engine_base.h"
#include "apps/install_delegate.h"
#include "apps/install_pkg_engine.h"
#include "apps/update_delegate.h"

class QXAppBrowserEngine;
class QXAppWrapEngine;
class QXDownloadEngine;
class QXInstallPkgEngine;
class QXUpdateEngine;

// Engine type bits: which engines an observer registers with.
enum QXEngineType : int {
  QXEngineTypeDownload = 1,
  QXEngineTypeInstall = 2,
  QXEngineTypeAppBrowser = 4,  // the installed-application registry
  QXEngineTypeUpdate = 8,
};

class QXAppMgrCore final : public QXDownloadDelegate,
                           public QXInstallDelegate,
                           public QXAppBrowserDelegate,
                           public QXUpdateDelegate {
 public:
  // Created on first use (thread-safe); one per Services (core/services.h).
  static QXAppMgrCore& sharedInstance();

  static QXDownloadEngine& downloadEngine();
  static QXAppBrowserEngine& appBrowserEngine();
  static QXInstallPkgEngine& installPkgEngine();
  static QXUpdateEngine& updateEngine();
  static std::shared_ptr<QXAppWrapEngine> appWrapEngine();

  // Loads the download queue file (restored downloads come back paused) and reloads the
  // registry. Called at every activation; records already in the list are not added twice.
  // The first call also recovers what an interrupted run left: it removes the install copies,
  // gives up installations that stopped the process too often, finishes downloads whose package
  // is whole on disk and restarts the install queue.
  void start();
  // What the first start found in the install queue; empty before it.
  QXInstallPkgEngine::Interrupted interruptedInstallations() const;

  // Registers the observer with every engine whose bit is set and whose observer interface it
  // implements; an engine that already has it keeps one entry.
  void registerDelegate(const std::shared_ptr<qx::EngineObserver>& observer, int engineTypes);
  void removeDelegate(const qx::EngineObserver* observer, int engineTypes);
  static bool hasType(int type, int engineTypes) { return (engineTypes & type) != 0; }

  // A download that starts clears the identifier's not-found classification entry, so the game
  // is looked up again once installed.
  void fetchStart(const qx::HttpRequestPtr& request, const QXDownloadRecordPtr& record) override;
  // A finished download ends the upgrade offer of its application; its installation, queued by
  // the hand-off, then runs on the default global queue, off the main queue.
  void fetchComplete(const qx::HttpRequestPtr& request, const QXDownloadRecordPtr& record) override;
  // An installation reloads the registry; an accepted removal drops the identifier from it.
  void installComplete(const QXDownloadRecordPtr& record) override;
  void unInstallComplete(const std::string& identifier) override;
  // A finished download is recorded for installation before it leaves the download list.
  void handOff(const QXDownloadRecordPtr& record);

  // Each application a registry reload found is classified (on the reload thread); when the
  // reload finished, the portal is asked for the feature flags of the games found.
  void didReloadApp(const std::string& identifier, const qx::Value& info) override;
  void finishRloadApps() override;

 private:
  QXAppMgrCore();
  void recoverInterruptedWork();

  QXAppBrowserEngine& appBrowserEngine_;
  QXDownloadEngine& downloadEngine_;
  QXInstallPkgEngine& installPkgEngine_;
  QXUpdateEngine& updateEngine_;
  std::shared_ptr<QXAppWrapEngine> appWrapEngine_;
  std::once_flag recovered_;
  mutable std::mutex interruptedMutex_;
  QXInstallPkgEngine::Interrupted interrupted_;  // guarded by interruptedMutex_
};
