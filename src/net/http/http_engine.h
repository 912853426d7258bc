#pragma once
// The facility's request thread: one thread runs libcurl's multi interface for every transfer.
// Requests are handed over by commands (thread-safe); everything else runs on that thread.
// Internal: callers use HttpRequest and HttpRequestQueue.

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/http/curl_handles.h"
#include "net/http/http_transfer.h"

namespace qx {

class HttpEngine {
 public:
  // Created on first use; one per Services (core/services.h).
  static HttpEngine& shared();

  // The request has been marked running; its transfer begins on the request thread.
  void start(HttpRequestPtr request);
  // Ends the request's transfer as cancelled (nothing when it has ended).
  void cancel(HttpRequestPtr request);
  // A redirect or authentication hook has run on the main queue; the transfer goes on.
  void proceed(HttpRequestPtr request);

  // Stops the request thread; transfers still running end without callbacks.
  ~HttpEngine();

 private:
  enum class Command { Start, Cancel, Proceed };
  using Clock = std::chrono::steady_clock;

  HttpEngine();
  void post(Command command, HttpRequestPtr request);
  void run();
  bool runCommands();  // false once the engine stops
  void reapCompleted();
  void expireIdle();
  void retryDue();
  long pollTimeoutMs() const;
  void apply(HttpTransfer* transfer, HttpTransfer::Next next);
  void detach(HttpTransfer* transfer);
  HttpTransfer* find(const HttpRequestPtr& request) const;

  std::mutex mutex_;
  std::vector<std::pair<Command, HttpRequestPtr>> commands_;  // guarded by mutex_
  bool stopping_ = false;                                     // guarded by mutex_
  CurlMulti multi_;
  CurlShare share_;
  // Request thread only.
  std::unordered_map<const HttpRequest*, std::unique_ptr<HttpTransfer>> transfers_;
  std::thread thread_;
};

}  // namespace qx
