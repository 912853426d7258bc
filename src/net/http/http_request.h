#pragma once
// One HTTP request of the transfer facility: configured, started synchronously or
// asynchronously, it reports to its delegates on the main queue and ends in exactly one of
// requestFinished or requestFailed. Transfers run on the facility's own request thread (libcurl).
//
// Thread safety: every operation may be called from any thread; configuration is read when the
// request starts (changes afterwards have no effect, except delegates, which are read at each
// callback). Response fields are complete when requestFinished or requestFailed is called.
//
// File downloads (downloadDestinationPath set): the body goes to temporaryFileDownloadPath
// (default: the destination with ".download" appended), appended to when resuming is allowed
// and the server answers the range; at the end the destination is replaced by the whole file
// (a gzip answer is inflated into it). A failed request keeps its temporary file for a later
// resume. An answer with a status outside 2xx is kept in responseData() and leaves the files
// alone.

#include <any>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/value.h"
#include "net/http/http_delegate.h"
#include "net/http/http_types.h"

namespace qx {

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
 protected:
  struct Key {};

 public:
  static HttpRequestPtr create(std::string url);
  HttpRequest(Key, std::string url);
  virtual ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Class-wide settings.
  static void setDefaultUserAgentString(std::string agent);
  static std::string defaultUserAgentString();
  static void setDefaultTimeOutSeconds(double seconds);  // 10 until changed
  static double defaultTimeOutSeconds();
  static void setLimits(const HttpLimits& limits);
  static HttpLimits limits();
  // Bytes per second moved by all requests, averaged over the last few seconds.
  static double averageBandwidthUsedPerSecond();
  // The queue behind startAsynchronous(); it runs at most 10 requests at once.
  static std::shared_ptr<HttpRequestQueue> sharedQueue();
  static constexpr int kMaxRedirects = 5;

  // --- Configuration (before starting) ---
  const std::string& url() const { return url_; }
  void setRequestMethod(std::string method);  // "GET" until set
  std::string requestMethod() const;
  // Later values replace earlier ones of the same name.
  void addRequestHeader(std::string name, std::string value);
  HttpHeaders requestHeaders() const;
  void setPostBody(Bytes body);
  void appendPostData(std::string_view data);
  Bytes postBody() const;
  void setTimeOutSeconds(double seconds);  // no byte moving for this long is a time-out
  double timeOutSeconds() const;
  void setNumberOfTimesToRetryOnTimeout(int times);
  int numberOfTimesToRetryOnTimeout() const;
  void setAllowCompressedResponse(bool allow);  // true until set: asks for gzip and inflates
  bool allowCompressedResponse() const;
  void setShouldCompressRequestBody(bool compress);
  bool shouldCompressRequestBody() const;
  // Kept for callers; a desktop process does not stop transfers in the background.
  void setShouldContinueWhenAppEntersBackground(bool value);
  bool shouldContinueWhenAppEntersBackground() const;
  void setDownloadDestinationPath(std::filesystem::path path);
  std::filesystem::path downloadDestinationPath() const;
  void setTemporaryFileDownloadPath(std::filesystem::path path);
  std::filesystem::path temporaryFileDownloadPath() const;
  // Resuming sends "Range: bytes=N-" for a temporary file of N > 0 bytes and asks for the
  // identity encoding, so a partial file never mixes compressed and plain bytes.
  void setAllowResumeForFileDownloads(bool allow);
  bool allowResumeForFileDownloads() const;
  // The size a file download may reach when its server announces none (0: no bound); an
  // announced total always bounds it.
  void setMaximumFileSize(std::int64_t bytes);
  std::int64_t maximumFileSize() const;
  void setUserAgentString(std::string agent);  // else the class-wide default
  std::string userAgentString() const;
  void setUserInfo(HttpUserInfo info);
  HttpUserInfo userInfo() const;
  // The user-information entry of that key as T, or empty.
  template <class T>
  std::optional<T> userInfoValue(std::string_view key) const;
  void setTag(std::int64_t tag);
  std::int64_t tag() const;
  // Kept for callers: every transfer runs on the one request thread.
  void setThreadPriority(double priority);
  double threadPriority() const;
  void setQueuePriority(int priority);  // see http_priority
  int queuePriority() const;

  void setDelegate(std::shared_ptr<HttpRequestDelegate> delegate);
  std::shared_ptr<HttpRequestDelegate> delegate() const;
  void setDownloadProgressDelegate(std::shared_ptr<HttpProgressDelegate> delegate);
  std::shared_ptr<HttpProgressDelegate> downloadProgressDelegate() const;
  void setUploadProgressDelegate(std::shared_ptr<HttpProgressDelegate> delegate);
  std::shared_ptr<HttpProgressDelegate> uploadProgressDelegate() const;

  // --- Running ---
  // Blocks until the request ends. On the main thread the callbacks run here, before it returns.
  void startSynchronous();
  // Adds the request to sharedQueue().
  void startAsynchronous();
  // Ends a request that has not ended with "The request was cancelled"; otherwise nothing.
  void cancel();
  // Detaches every delegate (the request's and its queue's), then cancels: nobody hears more.
  void clearDelegatesAndCancel();
  bool isExecuting() const;
  bool isCancelled() const;
  bool isFinished() const;  // ended, either way

  // --- Response ---
  int responseStatusCode() const;  // 0 before an answer
  std::string responseStatusMessage() const;
  HttpHeaders responseHeaders() const;
  // Content-Length of this response alone (0 when none was given).
  std::int64_t contentLength() const;
  // Bytes that were already in the temporary file before this response.
  std::int64_t partialDownloadSize() const;
  std::int64_t totalBytesRead() const;  // body bytes of this response, as received
  std::int64_t totalBytesSent() const;
  // The body (inflated when it came compressed), when it did not go to a file.
  Bytes responseData() const;
  std::string responseString() const;
  std::optional<HttpError> error() const;
  // The facility keeps no response cache, so this is always false.
  bool didUseCachedResponse() const { return false; }
  // The URL of the last response, after redirects.
  std::string finalURL() const;

 protected:
  // Called on the request thread just before the first attempt; form requests build their body.
  // A failure ends the request with its message.
  virtual Status buildPostBody() { return Status::ok(); }

 private:
  friend class HttpTransfer;
  friend class HttpEngine;
  friend class HttpRequestQueue;
  struct Config;
  struct Response;
  struct SyncPump;
  enum class Phase { Idle, Waiting, Running, Ended };

  // Engine and queue side (any thread unless stated).
  Config configSnapshot() const;
  bool markRunning();                                       // false when it ended already
  bool markWaiting(std::weak_ptr<HttpRequestQueue> queue);  // false unless never started
  void notifyStarted();
  void notifyResponse(int status, std::string message, HttpHeaders headers,
                      std::int64_t contentLength, std::int64_t partial, std::string url);
  void notifyData(std::int64_t bytes);
  void notifySent(std::int64_t bytes, std::int64_t total);
  enum class Hook { Redirect, Authentication, ProxyAuthentication };
  void notifyHook(Hook hook, std::string url);
  void end(std::optional<HttpError> error, Bytes body = {});

  void deliver(std::function<void()> task);
  // Progress goes to the main queue at most once per interval (and before headers and the end),
  // so a fast transfer does not wake the main thread for every network read. Returns whether
  // reports are left waiting for the interval.
  static constexpr std::chrono::milliseconds kProgressInterval{40};
  bool postProgress(bool force);
  void flushProgress();
  void deliverEnd();
  std::shared_ptr<HttpQueueDelegate> queueDelegate() const;

  const std::string url_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::unique_ptr<Config> config_;      // guarded by mutex_
  std::unique_ptr<Response> response_;  // guarded by mutex_
  std::shared_ptr<SyncPump> pump_;      // set before starting, then read-only
};

template <class T>
std::optional<T> HttpRequest::userInfoValue(std::string_view key) const {
  HttpUserInfo info = userInfo();
  auto it = info.find(key);
  if (it == info.end()) return std::nullopt;
  if (const T* value = std::any_cast<T>(&it->second)) return *value;
  return std::nullopt;
}

}  // namespace qx
