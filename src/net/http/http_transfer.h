#pragma once
// One request's life on the request thread: builds its headers and easy handle for each attempt,
// reads the answer into memory or the temporary file, and decides what comes next (retry,
// redirect, hook, end). Internal; called only by HttpEngine on the request thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "net/http/curl_handles.h"
#include "net/http/download_file.h"
#include "net/http/http_request.h"
#include "net/http/http_request_state.h"

namespace qx {

class HttpTransfer {
 public:
  // Run: put the easy handle into the multi handle. Wait: a hook runs on the main queue.
  // Later: call retry() at retryAt(). Done: the request has ended; drop the transfer.
  enum class Next { Run, Wait, Later, Done };

  HttpTransfer(HttpRequestPtr request, CURLSH* share);

  Next begin();
  Next completed(CURLcode result);  // the easy handle is out of the multi handle
  Next timedOut();                  // past deadline(); handle already removed
  Next proceed();                   // the hook has run
  Next retry();                     // retryAt() has come
  Next cancel();

  const HttpRequestPtr& request() const { return request_; }
  CURL* easy() const { return easy_.get(); }
  bool attached() const { return attached_; }
  void setAttached(bool value) { attached_ = value; }
  bool waitingForHook() const { return afterHook_ != AfterHook::None; }
  // When a running attempt times out: no bytes moved for the request's time-out, or the headers
  // still incomplete at the header deadline.
  std::chrono::steady_clock::time_point deadline() const;
  bool waitingToRetry() const { return waitingToRetry_; }
  std::chrono::steady_clock::time_point retryAt() const { return retryAt_; }

 private:
  enum class Kind { None, Redirect, Authentication, Final };
  enum class Sink { Discard, Memory, File };
  enum class AfterHook { None, Follow, FailAuthentication };

  Next attempt();
  void resetAttempt();
  CurlList buildHeaders();
  void configureEasy();
  bool isFileDownload() const { return !config_.destination.empty(); }
  static bool isHttpUrl(const std::string& url);

  static size_t onHeaderLine(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                        curl_off_t ulNow);
  bool headerLine(std::string_view line);
  bool responseHead();
  bool chooseFileSink(int status);
  bool body(const char* data, size_t size);

  Next redirect();
  Next authentication();
  Next finish();
  Next finishFile();
  Next fail(HttpError error);
  // A connection failure of a file download is tried again after a growing wait, while tries
  // are left; the partial file stays for the next attempt to resume from.
  Next retryAfterConnectionFailure(HttpError error);
  bool refuseUnaskedEncoding();
  void touch() { lastActivity_ = std::chrono::steady_clock::now(); }

  HttpRequestPtr request_;
  HttpRequest::Config config_;
  CURLSH* share_;
  CurlEasy easy_;
  CurlList headerList_;
  bool attached_ = false;

  std::string url_;
  std::string method_;
  Bytes body_;
  int redirects_ = 0;
  int retriesLeft_ = 0;
  int connectionRetriesLeft_ = 0;
  double nextRetryDelay_ = 0;
  bool waitingToRetry_ = false;
  std::chrono::steady_clock::time_point retryAt_;
  AfterHook afterHook_ = AfterHook::None;
  std::string redirectUrl_;
  std::chrono::steady_clock::time_point lastActivity_;
  std::chrono::steady_clock::time_point headersDueFrom_;  // the request's last byte went out

  // The current attempt.
  std::int64_t rangeFrom_ = 0;  // bytes asked to resume from, 0 when no Range was sent
  int status_ = 0;
  std::string statusMessage_;
  HttpHeaders headers_;
  Kind kind_ = Kind::None;
  Sink sink_ = Sink::Discard;
  bool encoded_ = false;
  bool askedGzip_ = false;
  bool wholeAlready_ = false;
  std::int64_t contentLength_ = 0;
  std::int64_t expectedTotal_ = -1;
  std::int64_t received_ = 0;
  curl_off_t sent_ = 0;
  Bytes memory_;
  DownloadFile file_;
  std::optional<HttpError> failure_;
};

}  // namespace qx
