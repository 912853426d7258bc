#pragma once
// The receivers of a request's callbacks. Every operation has an empty default body, so a
// receiver implements only what it needs. All of them are called on the main queue
// (platform().mainQueue); for a request started synchronously on the main thread they run on
// that thread before startSynchronous() returns.
//
// Order for one request: requestStarted, requestDidReceiveResponseHeaders (again after a retry
// that got a new response), zero or more data and progress reports, then exactly one of
// requestFinished or requestFailed. The redirect and authentication hooks may come before the
// headers of the response that ends the request.

#include <cstdint>
#include <string>

#include "net/http/http_types.h"

namespace qx {

class HttpRequestDelegate {
 public:
  virtual ~HttpRequestDelegate() = default;
  virtual void requestStarted(const HttpRequestPtr&) {}
  virtual void requestDidReceiveResponseHeaders(const HttpRequestPtr&, const HttpHeaders&) {}
  // `length` new body bytes arrived (reports are merged while the main queue is busy). The
  // facility keeps the bytes itself: in the temporary file of a file download, else in
  // responseData().
  virtual void requestDidReceiveData(const HttpRequestPtr&, std::int64_t /*length*/) {}
  virtual void requestFinished(const HttpRequestPtr&) {}
  virtual void requestFailed(const HttpRequestPtr&) {}

  // Hooks. The request waits while they run. A delegate that wants to end the request instead
  // of following the redirect (or failing with "Authentication needed") cancels it here:
  // clearDelegatesAndCancel() ends it silently, cancel() with "The request was cancelled".
  virtual void requestWillRedirectToURL(const HttpRequestPtr&, const std::string& /*url*/) {}
  virtual void authenticationNeededForRequest(const HttpRequestPtr&) {}
  virtual void proxyAuthenticationNeededForRequest(const HttpRequestPtr&) {}
};

// Download or upload progress. Sizes count this response (or body) plus, for a resumed file
// download, the bytes already on disk.
class HttpProgressDelegate {
 public:
  virtual ~HttpProgressDelegate() = default;
  // New bytes received (download) or sent (upload).
  virtual void requestDidReceiveBytes(const HttpRequestPtr&, std::int64_t /*bytes*/) {}
  virtual void requestDidSendBytes(const HttpRequestPtr&, std::int64_t /*bytes*/) {}
  // The expected total grew by `bytes` (may be negative when a retry learns a new size).
  virtual void requestIncrementDownloadSizeBy(const HttpRequestPtr&, std::int64_t /*bytes*/) {}
  virtual void requestIncrementUploadSizeBy(const HttpRequestPtr&, std::int64_t /*bytes*/) {}
  // Fraction done, 0 to 1, when the total is known.
  virtual void setProgress(double /*fraction*/) {}
};

// A request queue's delegate hears started, headers, finished and failed for every request of
// the queue (after the request's own delegate), and queueFinished when the queue has run dry.
class HttpQueueDelegate : public HttpRequestDelegate {
 public:
  virtual void queueFinished(HttpRequestQueue&) {}
};

}  // namespace qx
