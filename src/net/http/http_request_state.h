#pragma once
// The private state of an HttpRequest, shared with the request thread's transfer. Internal.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/http/http_request.h"

namespace qx {

struct HttpRequest::Config {
  std::string method = "GET";
  HttpHeaders headers;
  Bytes body;
  double timeoutSeconds = 10;
  HttpLimits limits;
  int retries = 0;
  bool allowCompressed = true;
  bool compressBody = false;
  bool continueInBackground = false;
  std::filesystem::path destination;
  std::filesystem::path temporary;
  bool allowResume = false;
  std::int64_t maxFileBytes = 0;
  std::string userAgent;
  HttpUserInfo userInfo;
  std::int64_t tag = 0;
  double threadPriority = 0.5;
  int queuePriority = http_priority::kNormal;
  std::shared_ptr<HttpRequestDelegate> delegate;
  std::shared_ptr<HttpProgressDelegate> downloadProgress;
  std::shared_ptr<HttpProgressDelegate> uploadProgress;
};

struct HttpRequest::Response {
  Phase phase = Phase::Idle;
  bool cancelled = false;
  std::weak_ptr<HttpRequestQueue> queue;
  bool queueDetached = false;

  int status = 0;
  std::string message;
  HttpHeaders headers;
  std::int64_t contentLength = 0;
  std::int64_t partial = 0;
  std::int64_t bytesRead = 0;
  std::int64_t bytesSent = 0;
  Bytes body;
  std::optional<HttpError> error;
  std::string finalUrl;

  // Progress reports merged until the main queue takes them.
  std::int64_t pendingRead = 0;
  std::int64_t pendingSent = 0;
  std::int64_t uploadTotal = 0;
  bool flushPosted = false;
  std::chrono::steady_clock::time_point lastProgressPost;
  std::int64_t downloadSizeReported = 0;
  std::int64_t uploadSizeReported = 0;
};

// Runs a synchronous request's callbacks on the thread that waits for it (the main thread).
struct HttpRequest::SyncPump {
  void post(std::function<void()> task);
  void finish();
  void run();  // until finish()

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> tasks;
  bool done = false;
};

}  // namespace qx
