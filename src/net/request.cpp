/*
 * Implements the request's state machine and progress reporting. changeState and the two progress
 * updaters all end in tell, which hands the request first to the responder and then to whenUpdate.
 * The time stamps taken on the way feed the timeCost values.
 */
#include "net/request.h"

#include "net/request_responder.h"
#include "platform/platform.h"

QXRequestPtr QXRequest::create(std::string url, std::shared_ptr<QXRequestResponder> responder) {
  // Built through make_shared so that shared_from_this in self() works from the first state change
  // on.
  return std::make_shared<QXRequest>(Key{}, std::move(url), std::move(responder));
}

QXRequest::QXRequest(Key key, std::string url, std::shared_ptr<QXRequestResponder> responder)
    : qx::HttpFormRequest(key, std::move(url)), responder_(std::move(responder)) {
  // All four stamps start equal, so a cost for a step not yet reached reads 0. A request that goes
  // straight from created to failed reports its whole life as timeCostOverAir.
  initTimeStamp_ = sendTimeStamp_ = recvTimeStamp_ = doneTimeStamp_ =
      qx::platform().clock->wallSeconds();
}

QXRequestPtr QXRequest::self() { return std::static_pointer_cast<QXRequest>(shared_from_this()); }

std::uint64_t QXRequest::uploadBytes() const {
  return requestMethod() == "POST" ? postBody().size() : 0;
}

std::uint64_t QXRequest::downloadBytes() const {
  return static_cast<std::uint64_t>(totalBytesRead());
}

std::uint64_t QXRequest::downloadTotalBytes() const {
  return static_cast<std::uint64_t>(contentLength());
}

float QXRequest::uploadPercent() const {
  const auto total = uploadTotalBytes();
  // A zero total, as for a GET, gives 0 instead of dividing by zero.
  return total == 0 ? 0.0f : static_cast<float>(uploadBytes()) / static_cast<float>(total);
}

float QXRequest::downloadPercent() const {
  const auto total = downloadTotalBytes();
  return total == 0 ? 0.0f : static_cast<float>(downloadBytes()) / static_cast<float>(total);
}

std::string QXRequest::description() const {
  return requestMethod() + " " + url() + ", state ==> " + std::to_string(state_) + ", " +
         std::to_string(uploadBytes()) + "/" + std::to_string(downloadBytes());
}

void QXRequest::changeState(State state) {
  if (state == state_) return;
  state_ = state;
  const double now = qx::platform().clock->wallSeconds();
  if (state == STATE_SENDING) sendTimeStamp_ = now;
  if (state == STATE_RECVING) recvTimeStamp_ = now;
  // Stamping happens before tell, so the responder already sees this step's time.
  if (isFinal()) doneTimeStamp_ = now;
  tell();
  // Kept alive only while the request runs: a responder that keeps its request would otherwise
  // never be freed.
  if (isFinal()) responder_.reset();
}

void QXRequest::updateSendProgress() {
  // The flag is set only around tell, so a responder that reads sendProgressed during another
  // notification sees false.
  sendProgressed_ = true;
  tell();
  sendProgressed_ = false;
}

void QXRequest::updateRecvProgress() {
  if (isFinal() || didUseCachedResponse()) return;
  recvProgressed_ = true;
  tell();
  recvProgressed_ = false;
}

void QXRequest::tell() {
  // This local strong reference keeps the request alive through both callbacks, even if the
  // responder drops its own reference meanwhile.
  const QXRequestPtr me = self();
  if (responder_) responder_->handleRequest(me);
  if (whenUpdate) whenUpdate(me);
}
