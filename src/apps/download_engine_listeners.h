#pragma once
// The two receivers through which the transfer facility reaches the download engine: the queue's
// delegate hears started, headers, finished, failed and queue-finished; each request's own
// delegate hears only its data, so no step is reported twice. Both run on the main queue.

#include "apps/download_engine.h"

class QXDownloadEngine::QueueListener final : public qx::HttpQueueDelegate {
 public:
  explicit QueueListener(QXDownloadEngine& engine) : engine_(engine) {}
  void requestStarted(const qx::HttpRequestPtr& request) override {
    engine_.requestStarted(request);
  }
  void requestDidReceiveResponseHeaders(const qx::HttpRequestPtr& request,
                                        const qx::HttpHeaders&) override {
    engine_.requestHeaders(request);
  }
  void requestFinished(const qx::HttpRequestPtr& request) override {
    engine_.requestFinished(request);
  }
  void requestFailed(const qx::HttpRequestPtr& request) override { engine_.requestFailed(request); }
  void queueFinished(qx::HttpRequestQueue&) override { engine_.queueFinished(); }

 private:
  QXDownloadEngine& engine_;
};

class QXDownloadEngine::DataListener final : public qx::HttpRequestDelegate {
 public:
  explicit DataListener(QXDownloadEngine& engine) : engine_(engine) {}
  void requestDidReceiveData(const qx::HttpRequestPtr& request, std::int64_t length) override {
    engine_.requestData(request, length);
  }

 private:
  QXDownloadEngine& engine_;
};
