#pragma once
// Turns download and install events into status-bar notices and event records. One shared
// instance; the start and stop of its engine connection are guarded by its lock. The reactions are
// called on whatever thread the engines report from; the notices move themselves to the main queue.
//
// The engine connection itself is a seam: startNotifier()/stopNotifier() call the
// attach/detachGlobalNotifier hooks (core/lifecycle_hooks.h), which the download and install
// engines fill in with their observer registration and whose adapters call the reactions below.

#include <memory>
#include <mutex>
#include <string>

class QXGlobalNotifier {
 public:
  static std::shared_ptr<QXGlobalNotifier> sharedGlobalNotifier();

  // The main screen starts it when its view loads and stops it when the view unloads.
  static void startNotifier();
  static void stopNotifier();
  static bool isStarted();

  // A download finished: "<name> 下载完成，正在安装" and "downsuccess`<game id>``".
  void fetchComplete(const std::string& displayName, const std::string& serverGameId);
  // An installation finished: "<name> 安装完成" and "installsuccess`<game id>``".
  void installComplete(const std::string& displayName, const std::string& serverGameId);
  // Called by the download side when a record is queued or paused.
  static void showAddDowloadRecordNotifier(const std::string& displayName);
  static void showPauseDownloadRecordnotifier(const std::string& displayName);

 private:
  QXGlobalNotifier() = default;

  std::mutex mutex_;
  bool started_ = false;  // guarded by mutex_
};
