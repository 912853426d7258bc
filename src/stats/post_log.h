#pragma once
// The posting queue for the two one-off reports: the activation report (once per installation,
// until the portal has answered) and the crash report left by an earlier run (until answered,
// then deleted). A request queue of at most three requests that keeps going when one fails.
//
// postLog is called on the shared background queue; the queue's callbacks arrive on the main
// queue. Answers of any HTTP status count as answered; transport failures leave the marker
// untouched, so the report goes again at the next activation.

#include <filesystem>
#include <memory>

namespace qx {
class HttpRequest;
class HttpRequestQueue;
}  // namespace qx

class QXPostLog {
 public:
  enum Kind { kActivationReport = 1, kCrashReport = 2 };

  // 1: postLogWhenActived, 2: postCrashLog, others nothing.
  static void postLog(int kind);
  static void postLogWhenActived();
  static void postCrashLog();
  // The documents directory joined with "crash.log".
  static std::filesystem::path getCrashLogPath();
  static qx::HttpRequestQueue& sharePostLog();
  static void addToNetworkQueue(const std::shared_ptr<qx::HttpRequest>& request);
  // Reports queued and not yet answered or failed.
  static int pendingReports();
};
