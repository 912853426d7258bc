#pragma once
// What pages and the game-detail screen ask of the package engines: queue a download (checking
// the network and asking first outside Wi-Fi), pause, resume, install, open, and the package
// state they show. Class operations only.
//
// Threads: called on the main queue, except getStateWithGameID, which also runs on background
// queues and only reads the engines. Queued work runs on the default global queue.

#include <cstdint>
#include <string>

#include "apps/download_record.h"
#include "web/package_state.h"

class QXUtilPageApp {
 public:
  static QXPackageState getStateWithGameID(const std::string& gameID, const std::string& version,
                                           const std::string& identifier);
  static void downloadAPP(const QXDownloadRecordPtr& record);
  static void resumeWithGameID(const std::string& gameID);
  static void pauseApp(const QXDownloadRecordPtr& record);
  static void pauseWithGameID(const std::string& gameID);
  static void installPkgWithGameID(const std::string& gameID);
  static void openApp(const std::string& identifier);

  // The question asked before a download outside Wi-Fi, for a package of that many bytes.
  static std::string notWifiQuestion(std::uint64_t bytes);
};
