/*
 * Tracks the current network status and the wall time at which it began. Each reachability change
 * queues checkNetState on the background queue. On a real change, that writes a "network" record
 * for the ending period and starts a new one. start() creates the single listener once and resets
 * the period; stop() records the current period without resetting it.
 */
#include "stats/net_state_listener.h"

#include <cmath>

#include "core/task_queue.h"
#include "core/util_net.h"
#include "platform/platform.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace {

qx::NetworkStatus currentStatus() { return qx::platform().reachability->internetStatus(); }

}  // namespace

QXNetStateListener*& QXNetStateListener::instance() {
  static QXNetStateListener* listener = nullptr;
  return listener;
}

QXNetStateListener& QXNetStateListener::start() {
  static std::once_flag created;
  // call_once makes concurrent first calls create exactly one listener, which is kept from then
  // on.
  std::call_once(created, [] { instance() = new QXNetStateListener(); });
  instance()->restart();
  qx::platform().reachability->setChangeHandler(
      [] { QXTaskQueue::sharedInstance().background([] { instance()->checkNetState(); }); });
  return *instance();
}

void QXNetStateListener::stop() {
  if (instance() == nullptr) return;
  std::lock_guard lock(instance()->mutex_);
  instance()->record();
}

void QXNetStateListener::restart() {
  std::lock_guard lock(mutex_);
  curNetState_ = currentStatus();
  dateBegin_ = qx::platform().clock->wallSeconds();
}

void QXNetStateListener::checkNetState() {
  const qx::NetworkStatus status = currentStatus();
  std::lock_guard lock(mutex_);
  if (status == curNetState_) return;
  record();
  curNetState_ = status;
  dateBegin_ = qx::platform().clock->wallSeconds();
}

qx::NetworkStatus QXNetStateListener::curNetState() const {
  std::lock_guard lock(mutex_);
  return curNetState_;
}

void QXNetStateListener::record() {
  // Nothing is recorded before a period has begun.
  if (!dateBegin_) return;
  // For example, a period that began at 100.0 and is recorded at 162.7 gives 62 seconds.
  const auto seconds =
      static_cast<int>(std::trunc(std::fabs(qx::platform().clock->wallSeconds() - *dateBegin_)));
  QXLogCollect::addLogWithFormat(qx::events::kNetwork,
                                 {QXUtilNet::networkStatusToString(),
                                  QXUtilNet::getCarrier(qx::platform().device->imsi()), seconds});
}
