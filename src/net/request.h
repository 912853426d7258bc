#pragma once
// One request of the network engine (QXNetwork): a form-data request of the transfer facility that
// walks through six states, stamps the time of each step and tells its responder at every state
// change and every progress step.
//
// Main queue only, like the engine that drives it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/http/http_form_request.h"

class QXRequestResponder;
class QXRequest;
using QXRequestPtr = std::shared_ptr<QXRequest>;

class QXRequest final : public qx::HttpFormRequest {
 public:
  enum State : unsigned {
    STATE_CREATED = 0,
    STATE_SENDING = 1,
    STATE_RECVING = 2,
    STATE_FAILED = 3,
    STATE_SUCCEED = 4,
    STATE_CANCELLED = 5,
  };

  static QXRequestPtr create(std::string url, std::shared_ptr<QXRequestResponder> responder);
  QXRequest(Key key, std::string url, std::shared_ptr<QXRequestResponder> responder);

  unsigned state() const { return state_; }
  const std::shared_ptr<QXRequestResponder>& responder() const { return responder_; }
  std::int32_t errorCode() const { return errorCode_; }
  void setErrorCode(std::int32_t code) { errorCode_ = code; }
  std::function<void(const QXRequestPtr&)> whenUpdate;

  double initTimeStamp() const { return initTimeStamp_; }
  double sendTimeStamp() const { return sendTimeStamp_; }
  double recvTimeStamp() const { return recvTimeStamp_; }
  double doneTimeStamp() const { return doneTimeStamp_; }
  double timeCostPending() const { return sendTimeStamp_ - initTimeStamp_; }
  double timeCostOverDNS() const { return recvTimeStamp_ - sendTimeStamp_; }
  double timeCostRecving() const { return doneTimeStamp_ - recvTimeStamp_; }
  double timeCostOverAir() const { return doneTimeStamp_ - sendTimeStamp_; }
  // True only while the responder hears of a progress step.
  bool sendProgressed() const { return sendProgressed_; }
  bool recvProgressed() const { return recvProgressed_; }

  std::uint64_t uploadBytes() const;  // the body length for "POST", 0 for "GET"
  std::uint64_t uploadTotalBytes() const { return uploadBytes(); }
  std::uint64_t downloadBytes() const;
  std::uint64_t downloadTotalBytes() const;
  float uploadPercent() const;
  float downloadPercent() const;

  bool stateCreated() const { return state_ == STATE_CREATED; }
  bool stateSending() const { return state_ == STATE_SENDING; }
  bool stateRecving() const { return state_ == STATE_RECVING; }
  bool stateFailed() const { return state_ == STATE_FAILED; }
  bool stateSucceed() const { return state_ == STATE_SUCCEED; }
  bool stateCancelled() const { return state_ == STATE_CANCELLED; }
  bool isFinal() const { return state_ >= STATE_FAILED; }
  bool is(const std::string& url) const { return this->url() == url; }
  // "<method> <url>, state ==> <state>, <upload bytes>/<download bytes>"
  std::string description() const;

  // Sets the state (nothing when unchanged), stamps its time, then tells the responder and
  // whenUpdate. A final state then lets go of the responder.
  void changeState(State state);
  void updateSendProgress();
  // Nothing once final or for a response from the cache.
  void updateRecvProgress();

 private:
  void tell();
  QXRequestPtr self();

  unsigned state_ = STATE_CREATED;
  std::shared_ptr<QXRequestResponder> responder_;
  std::int32_t errorCode_ = 0;
  double initTimeStamp_;
  double sendTimeStamp_;
  double recvTimeStamp_;
  double doneTimeStamp_;
  bool sendProgressed_ = false;
  bool recvProgressed_ = false;
};
