/*
 * Runs every HTTP transfer on one background thread that drives libcurl's multi interface, while
 * other threads only queue Start, Cancel and Proceed commands under mutex_ and wake the poll. Each
 * loop pass does the following in order: drain commands, perform I/O, reap finished handles,
 * expire idle deadlines, restart due retries, flush waiting progress, then poll until the nearest
 * deadline. Each HttpTransfer step returns a Next value, and apply() turns it into attaching the
 * easy handle, leaving it out, or erasing the transfer. transfers_ is keyed by request pointer and
 * is touched only on the engine thread.
 */
#include "net/http/http_engine.h"

#include <algorithm>

#include "core/services.h"
#include "net/http/http_request.h"

namespace qx {

HttpEngine& HttpEngine::shared() {
  return *qx::services().shared<HttpEngine>([] { return new HttpEngine(); });
}

HttpEngine::HttpEngine() {
  // Global init comes before the multi and share handles are created, because libcurl needs it
  // before any other use.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_.reset(curl_multi_init());
  // Transfers receive share_.get() when they are created, so their handles can share the cookie
  // and DNS data enabled below.
  share_.reset(curl_share_init());
  // One thread uses the shared data, so it needs no lock callbacks.
  curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  // The thread starts last, since run() uses multi_ and share_ at once.
  thread_ = std::thread([this] { run(); });
}

HttpEngine::~HttpEngine() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under the lock so that the next runCommands() sees it and ends the loop.
    stopping_ = true;
  }
  // This interrupts a blocking curl_multi_poll, so shutdown does not wait out a poll timeout of up
  // to 1000 ms.
  curl_multi_wakeup(multi_.get());
  // Joining before the members are destroyed keeps run() from touching a freed multi handle or
  // map.
  thread_.join();
}

void HttpEngine::start(HttpRequestPtr request) { post(Command::Start, std::move(request)); }
void HttpEngine::cancel(HttpRequestPtr request) { post(Command::Cancel, std::move(request)); }
void HttpEngine::proceed(HttpRequestPtr request) { post(Command::Proceed, std::move(request)); }

void HttpEngine::post(Command command, HttpRequestPtr request) {
  {
    std::lock_guard lock(mutex_);
    commands_.emplace_back(command, std::move(request));
  }
  // The wakeup is sent after unlocking, so the woken thread can take the batch at once.
  curl_multi_wakeup(multi_.get());
}

void HttpEngine::run() {
  for (;;) {
    // Commands run before perform, so a transfer started in this pass is already attached when
    // curl_multi_perform runs.
    if (!runCommands()) break;
    int running = 0;
    curl_multi_perform(multi_.get(), &running);
    reapCompleted();
    expireIdle();
    retryDue();
    bool progressWaiting = false;
    // postProgress(false) returns true when reports are being held back for the interval.
    for (auto& [request, transfer] : transfers_)
      progressWaiting |= transfer->request()->postProgress(false);
    long timeout = pollTimeoutMs();
    // For example, a 1000 ms poll shrinks to 40 ms, so held progress goes out within one interval.
    if (progressWaiting) timeout = std::min<long>(timeout, HttpRequest::kProgressInterval.count());
    curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(timeout), nullptr);
  }
  // Stopping: transfers still running end without a word, as the process or its services do.
  for (auto& [request, transfer] : transfers_) detach(transfer.get());
  transfers_.clear();
}

HttpTransfer* HttpEngine::find(const HttpRequestPtr& request) const {
  auto it = transfers_.find(request.get());
  return it == transfers_.end() ? nullptr : it->second.get();
}

bool HttpEngine::runCommands() {
  std::vector<std::pair<Command, HttpRequestPtr>> commands;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    // The whole batch is taken under the lock and run unlocked, so posting threads never wait on
    // curl work. Commands posted meanwhile wait for the next pass.
    commands.swap(commands_);
  }
  for (auto& [command, request] : commands) {
    HttpTransfer* transfer = find(request);
    switch (command) {
      case Command::Start: {
        // A repeated Start for a request that already has a transfer is ignored.
        if (transfer) break;
        auto owned = std::make_unique<HttpTransfer>(request, share_.get());
        transfer = owned.get();
        transfers_.emplace(request.get(), std::move(owned));
        apply(transfer, transfer->begin());
        break;
      }
      case Command::Cancel:
        if (!transfer) break;
        // The handle leaves the multi before the transfer handles the cancel. Whatever cancel()
        // returns is then applied.
        detach(transfer);
        apply(transfer, transfer->cancel());
        break;
      case Command::Proceed:
        // Proceed is honoured only while a hook is pending, so stale or repeated Proceed commands
        // are dropped.
        if (transfer && transfer->waitingForHook()) apply(transfer, transfer->proceed());
        break;
    }
  }
  return true;
}

void HttpEngine::reapCompleted() {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_.get(), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    HttpTransfer* transfer = nullptr;
    // The transfer pointer is read back from the easy handle's private data.
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &transfer);
    // The result is copied before detaching, because libcurl invalidates the message once its
    // handle is removed.
    CURLcode result = msg->data.result;
    detach(transfer);
    apply(transfer, transfer->completed(result));
  }
}

void HttpEngine::expireIdle() {
  auto now = Clock::now();
  // Transfers are collected first because apply() may erase from transfers_, which would
  // invalidate this loop's iterators.
  std::vector<HttpTransfer*> expired;
  for (auto& [request, transfer] : transfers_) {
    if (transfer->attached() && transfer->deadline() <= now) expired.push_back(transfer.get());
  }
  for (HttpTransfer* transfer : expired) {
    detach(transfer);
    apply(transfer, transfer->timedOut());
  }
}

void HttpEngine::retryDue() {
  auto now = Clock::now();
  std::vector<HttpTransfer*> due;
  for (auto& [request, transfer] : transfers_) {
    if (transfer->waitingToRetry() && transfer->retryAt() <= now) due.push_back(transfer.get());
  }
  for (HttpTransfer* transfer : due) apply(transfer, transfer->retry());
}

long HttpEngine::pollTimeoutMs() const {
  long timeout = -1;
  curl_multi_timeout(multi_.get(), &timeout);
  // When no curl timer is set (-1) or it is long, the wait is capped at 1000 ms so idle and retry
  // checks still run.
  if (timeout < 0 || timeout > 1000) timeout = 1000;
  auto now = Clock::now();
  for (const auto& [request, transfer] : transfers_) {
    if (!transfer->attached() && !transfer->waitingToRetry()) continue;
    auto due = transfer->attached() ? transfer->deadline() : transfer->retryAt();
    // A max() time point means no deadline applies.
    if (due == Clock::time_point::max()) continue;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
    // Adding 1 rounds up the truncated milliseconds. For example, 2.7 ms left becomes 2 and then
    // 3, so the poll does not wake just before the deadline. Overdue transfers give 0.
    timeout = std::min<long>(timeout, std::max<long>(0, left + 1));
  }
  return timeout;
}

void HttpEngine::detach(HttpTransfer* transfer) {
  // Detaching twice is harmless, because cancel, reap, expiry and shutdown may each reach the same
  // transfer.
  if (!transfer->attached()) return;
  curl_multi_remove_handle(multi_.get(), transfer->easy());
  transfer->setAttached(false);
}

void HttpEngine::apply(HttpTransfer* transfer, HttpTransfer::Next next) {
  switch (next) {
    case HttpTransfer::Next::Run:
      curl_multi_add_handle(multi_.get(), transfer->easy());
      // The attached flag mirrors multi membership, and expireIdle and detach rely on it.
      transfer->setAttached(true);
      break;
    case HttpTransfer::Next::Wait:
    case HttpTransfer::Next::Later:
      // The transfer stays in the map with its handle outside the multi until a later command or
      // retryDue acts on it.
      break;
    case HttpTransfer::Next::Done:
      // This destroys the transfer, so callers must not use the pointer after applying Done.
      transfers_.erase(transfer->request().get());
      break;
  }
}

}  // namespace qx
