#pragma once
// A request queue: runs at most maxConcurrentOperationCount requests at once and starts waiting
// ones highest queue priority first (in order of addition among equals). A new queue is
// suspended until go(). Thread-safe; its delegate is called on the main queue.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "net/http/http_delegate.h"
#include "net/http/http_types.h"

namespace qx {

class HttpRequestQueue : public std::enable_shared_from_this<HttpRequestQueue> {
  struct Key {};

 public:
  static std::shared_ptr<HttpRequestQueue> create();
  explicit HttpRequestQueue(Key) {}

  void setDelegate(std::shared_ptr<HttpQueueDelegate> delegate);
  std::shared_ptr<HttpQueueDelegate> delegate() const;
  void setMaxConcurrentOperationCount(int count);  // 4 until set
  int maxConcurrentOperationCount() const;
  // When true (the default), a request that fails other than by cancelling cancels the rest.
  void setShouldCancelAllRequestsOnFailure(bool value);
  bool shouldCancelAllRequestsOnFailure() const;
  // Progress is always counted in bytes; the flag is kept for callers.
  void setShowAccurateProgress(bool value);
  bool showAccurateProgress() const;

  // Adds a request that was never started or queued (others are ignored); it runs when a slot
  // is free and the queue goes.
  void addOperation(HttpRequestPtr request);
  void go();
  bool isSuspended() const;
  // Cancels every request of the queue (each ends with "The request was cancelled").
  void cancelAllOperations();
  // Cancels everything and forgets the delegate, leaving a suspended, empty queue.
  void reset();
  // The requests added and not yet ended, in order of addition.
  std::vector<HttpRequestPtr> operations() const;
  std::size_t requestsCount() const;

 private:
  friend class HttpRequest;
  struct Entry {
    HttpRequestPtr request;
    std::uint64_t order;
    bool running;
  };
  // Main queue: after the final callback of one of its requests.
  void requestEnded(const HttpRequestPtr& request);
  // Picks what may start under the lock, starts it outside.
  void startWaiting();

  mutable std::mutex mutex_;
  std::shared_ptr<HttpQueueDelegate> delegate_;
  std::vector<Entry> entries_;
  std::uint64_t nextOrder_ = 0;
  int maxConcurrent_ = 4;
  bool cancelAllOnFailure_ = true;
  bool accurateProgress_ = false;
  bool suspended_ = true;
};

}  // namespace qx
