#pragma once
// The network engine: issues requests for responders through the transfer facility, follows each
// through its six states, counts the traffic and, for a while, refuses GET requests to URLs that
// the server answered with a client error (4xx). A redirect or an authentication request ends a
// request as failed instead of being followed.
//
// One instance (defaultQueue). Requests are made and their facility callbacks arrive on the main
// queue; mutex_ guards the request list, the blocked URLs and the pending delayed starts, and is
// never held while a responder or block is called.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "net/request.h"
#include "net/request_responder.h"
#include "platform/main_queue.h"

class QXNetwork {
 public:
  using RequestBlock = std::function<void(const QXRequestPtr&)>;
  // The settings of a request kind (method, time-out, priorities, blocked-URL check).
  struct Kind;

  static QXNetwork& defaultQueue();

  // Settings and counters; set them on the main queue.
  bool online = true;                        // when false no request is made
  bool blackListEnable = true;               // whether blocked URLs are refused
  double blackListTimeout = 300;             // seconds a URL stays blocked
  double delay = static_cast<double>(0.1f);  // seconds before an asynchronous start; 0: at once
  RequestBlock whenCreate;                   // every new request
  RequestBlock whenUpdate;                   // every engine-level event of a request
  std::uint32_t bytesUpload() const { return bytesUpload_; }
  std::uint32_t bytesDownload() const { return bytesDownload_; }

  // The request kinds; `block` sees the new request before it starts.
  QXRequestPtr GET(const std::string& url, bool sync, std::shared_ptr<QXRequestResponder> responder,
                   const RequestBlock& block = nullptr);
  QXRequestPtr POSTData(const std::string& url, const qx::Bytes& data, bool sync,
                        std::shared_ptr<QXRequestResponder> responder,
                        const RequestBlock& block = nullptr);
  QXRequestPtr POSTParams(const std::string& url, const qx::FormFields& fields, bool sync,
                          std::shared_ptr<QXRequestResponder> responder,
                          const RequestBlock& block = nullptr);
  // Each file is first written to the documents directory under its name (a bare file name; a
  // name with a path is skipped), then sent as a part of that name.
  QXRequestPtr POSTFiles(const std::string& url, const qx::FormFiles& files,
                         const qx::FormFields& fields, bool sync,
                         std::shared_ptr<QXRequestResponder> responder,
                         const RequestBlock& block = nullptr);

  // Queries over the requests not yet ended; an absent URL or responder matches any.
  bool requesting(const std::string& url, const QXRequestResponder* responder = nullptr) const;
  std::vector<QXRequestPtr> requests(const std::optional<std::string>& url = std::nullopt,
                                     const QXRequestResponder* responder = nullptr) const;
  bool isNetworkInUse() const;
  static double bandwidthUsedPerSecond();

  // Withdraws a pending delayed start; a request still running ends CANCELLED (its responder
  // hears of it); an ended one changes nothing.
  void cancelRequest(const QXRequestPtr& request);
  // That responder's requests, or all of them when none is given.
  void cancelRequestByResponder(const QXRequestResponder* responder);
  void cancelAllRequests();

  void blockURL(const std::string& url);
  bool isBlocked(const std::string& url) const;

  // Facility events, main queue; requests of other owners are ignored.
  void requestStarted(const QXRequestPtr& request);
  void requestReceivedHeaders(const QXRequestPtr& request);
  void requestFinished(const QXRequestPtr& request);
  void requestEndedAsFailure(const QXRequestPtr& request);
  void requestSentBytes(const QXRequestPtr& request);
  void requestReceivedBytes(const QXRequestPtr& request);

 private:
  QXNetwork() = default;
  QXRequestPtr make(const std::string& url, const Kind& kind,
                    std::shared_ptr<QXRequestResponder> responder,
                    const std::function<void(QXRequest&)>& fill, bool sync,
                    const RequestBlock& block);
  void start(const QXRequestPtr& request, bool sync);
  bool owns(const QXRequestPtr& request) const;
  // Removes the request; true when it was still listed.
  bool forget(const QXRequestPtr& request);
  void updated(const QXRequestPtr& request);

  mutable std::mutex mutex_;
  std::vector<QXRequestPtr> requests_;                     // guarded by mutex_
  std::map<std::string, double> blackList_;                // URL -> wall seconds; guarded by mutex_
  std::map<const QXRequest*, qx::TimerId> pendingStarts_;  // guarded by mutex_
  std::uint32_t bytesUpload_ = 0;                          // main queue
  std::uint32_t bytesDownload_ = 0;                        // main queue
};
