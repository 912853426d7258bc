// What happens when an attempt of HttpTransfer ends: retry, redirect, hook, failure or success.

#include <system_error>

#include "net/http/gzip_stream.h"
#include "net/http/http_transfer.h"

namespace qx {
namespace {

// Maps a libcurl result to the facility's error. Every code not named here becomes
// ConnectionFailure, and that is the only kind completed() sends to the delayed connection-retry
// path.
HttpError errorFor(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return {HttpErrorCode::UnableToCreateRequest, http_text::kBadUrl};
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
      return {HttpErrorCode::UnableToStartConnection, http_text::kUnableToStart};
    case CURLE_OPERATION_TIMEDOUT:
      return {HttpErrorCode::RequestTimedOut, http_text::kTimedOut};
    default:
      return {HttpErrorCode::ConnectionFailure, http_text::kConnectionFailure};
  }
}

}  // namespace

// Closing the file comes first so that a close failure can be reported. A failure_ recorded
// earlier wins over both the close error and the curl result. After that come time-outs, then
// other curl errors, and then kind_ picks redirect, authentication hook or finish; Kind::None
// falls through to a connection failure.
HttpTransfer::Next HttpTransfer::completed(CURLcode result) {
  if (Status s = file_.close(); !s && !failure_)
    failure_ = HttpError{HttpErrorCode::FileManagement, s.message()};
  if (failure_) return fail(*failure_);
  if (result == CURLE_OPERATION_TIMEDOUT) return timedOut();
  if (result != CURLE_OK) {
    HttpError error = errorFor(result);
    if (error.code == HttpErrorCode::ConnectionFailure) return retryAfterConnectionFailure(error);
    return fail(error);
  }
  switch (kind_) {
    case Kind::Redirect:
      return redirect();
    case Kind::Authentication:
      return authentication();
    case Kind::Final:
      return finish();
    case Kind::None:
      break;
  }
  return fail({HttpErrorCode::ConnectionFailure, http_text::kConnectionFailure});
}

HttpTransfer::Next HttpTransfer::timedOut() {
  (void)file_.close();
  // With retriesLeft_ at 2, the first two time-outs each start a new attempt and the third fails
  // with RequestTimedOut.
  if (retriesLeft_ > 0) {
    --retriesLeft_;
    return attempt();
  }
  return fail({HttpErrorCode::RequestTimedOut, http_text::kTimedOut});
}

// Returns Later instead of starting now: waitingToRetry_ and retryAt_ mark the transfer for a
// later retry() call. The delay doubles after each use, so starting from 1 second the waits run 1,
// 2, 4, 8, 16 seconds.
HttpTransfer::Next HttpTransfer::retryAfterConnectionFailure(HttpError error) {
  if (connectionRetriesLeft_ <= 0) return fail(std::move(error));
  --connectionRetriesLeft_;
  (void)file_.close();
  waitingToRetry_ = true;
  // The delay, held as double seconds, is converted to the steady clock's own tick.
  retryAt_ = std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::duration<double>(nextRetryDelay_));
  nextRetryDelay_ *= 2;
  return Next::Later;
}

HttpTransfer::Next HttpTransfer::retry() {
  // The flag is cleared first, and a cancellation that came in during the wait ends the request
  // rather than starting another attempt.
  waitingToRetry_ = false;
  if (request_->isCancelled()) return cancel();
  return attempt();
}

HttpTransfer::Next HttpTransfer::redirect() {
  // The counter is raised before the comparison, so kMaxRedirects redirects are followed and the
  // next one fails.
  if (++redirects_ > HttpRequest::kMaxRedirects) {
    return fail({HttpErrorCode::TooMuchRedirection, http_text::kTooManyRedirects});
  }
  char* target = nullptr;
  curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_URL, &target);
  // A missing target, or one isHttpUrl rejects, ends the request as a bad URL.
  if (!target || !isHttpUrl(target))
    return fail({HttpErrorCode::UnableToCreateRequest, http_text::kBadUrl});
  redirectUrl_ = target;
  // Only a 307 repeats the method and body; every other redirect becomes a plain GET.
  if (status_ != 307) {
    method_ = "GET";
    body_.clear();
    // The body is gone, so compressing it no longer applies.
    config_.compressBody = false;
  }
  // With no delegate the redirect is followed at once. Otherwise afterHook_ tells proceed() to
  // follow it once the delegate has answered the hook.
  if (!request_->delegate()) return proceed();
  afterHook_ = AfterHook::Follow;
  request_->notifyHook(HttpRequest::Hook::Redirect, redirectUrl_);
  return Next::Wait;
}

HttpTransfer::Next HttpTransfer::authentication() {
  // Set before the delegate check so that proceed(), whether it runs here or after the hook, ends
  // the request with an authentication error. A 407 picks the proxy hook.
  afterHook_ = AfterHook::FailAuthentication;
  if (!request_->delegate()) return proceed();
  auto hook =
      status_ == 407 ? HttpRequest::Hook::ProxyAuthentication : HttpRequest::Hook::Authentication;
  request_->notifyHook(hook, url_);
  return Next::Wait;
}

HttpTransfer::Next HttpTransfer::proceed() {
  // Reads and resets the decision in one step, so each hook's decision is used only once.
  AfterHook after = std::exchange(afterHook_, AfterHook::None);
  if (request_->isCancelled()) return cancel();
  if (after == AfterHook::FailAuthentication) {
    return fail({HttpErrorCode::Authentication, http_text::kAuthenticationNeeded});
  }
  // Reached for Follow (and None): the next attempt goes to the stored redirect target, with the
  // method and body already adjusted.
  url_ = redirectUrl_;
  return attempt();
}

HttpTransfer::Next HttpTransfer::cancel() {
  (void)file_.close();
  request_->end(HttpError{HttpErrorCode::RequestCancelled, http_text::kCancelled});
  return Next::Done;
}

HttpTransfer::Next HttpTransfer::fail(HttpError error) {
  (void)file_.close();
  // Compressed bytes cannot be continued by a range: such a partial file is not kept.
  if (sink_ == Sink::File && encoded_ && config_.allowResume) {
    // Errors from removal are swallowed into ec; the request still ends with the original error.
    std::error_code ec;
    std::filesystem::remove(config_.temporary, ec);
  }
  request_->end(std::move(error));
  return Next::Done;
}

HttpTransfer::Next HttpTransfer::finish() {
  // A file sink is handed to finishFile. A memory body is moved out of memory_ and inflated only
  // when it was encoded, compressed answers are allowed and it is non-empty, with the inflated
  // size capped by maxAnswerBytes.
  if (request_->isCancelled()) return cancel();
  if (sink_ != Sink::Memory) return finishFile();
  Bytes body = std::move(memory_);
  if (encoded_ && config_.allowCompressed && !body.empty()) {
    auto inflated = gzipInflate(body, config_.limits.maxAnswerBytes);
    if (!inflated) return fail({HttpErrorCode::Compression, inflated.status().message()});
    body = std::move(*inflated);
  }
  request_->end(std::nullopt, std::move(body));
  return Next::Done;
}

}  // namespace qx
