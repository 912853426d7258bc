#include "core/ticker.h"

#include <algorithm>
#include <chrono>

#include "core/services.h"
#include "platform/platform.h"

namespace {
double now() { return qx::platform().clock->monotonicSeconds(); }
}  // namespace

namespace qx {

void TickObserver::observeTick() {
  lastTick_ = now();
  QXTicker::sharedInstance().observe(this);
}

TickObserver::~TickObserver() {
  if (qx::hasPlatform()) unobserveTick();
}

void TickObserver::unobserveTick() { QXTicker::sharedInstance().unobserve(this); }

}  // namespace qx

QXTicker& QXTicker::sharedInstance() {
  return *qx::services().shared<QXTicker>([] { return new QXTicker(); });
}

void QXTicker::observe(qx::TickObserver* receiver) {
  std::lock_guard lock(mutex_);
  if (std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end()) return;
  receivers_.push_back(receiver);
  if (!running_) startLocked();
}

void QXTicker::unobserve(const qx::TickObserver* receiver) {
  std::lock_guard lock(mutex_);
  std::erase(receivers_, receiver);
  if (receivers_.empty() && running_) {
    running_ = false;
    ++generation_;
    qx::platform().mainQueue->cancel(timer_);
  }
}

bool QXTicker::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

bool QXTicker::contains(const qx::TickObserver* receiver) const {
  std::lock_guard lock(mutex_);
  return std::find(receivers_.begin(), receivers_.end(), receiver) != receivers_.end();
}

void QXTicker::startLocked() {
  running_ = true;
  std::uint64_t generation = ++generation_;
  timer_ = qx::platform().mainQueue->postDelayed(std::chrono::milliseconds(0),
                                                 [this, generation] { fire(generation); });
}

void QXTicker::fire(std::uint64_t generation) {
  std::vector<qx::TickObserver*> receivers;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;  // stopped (and maybe restarted) since scheduled
    receivers = receivers_;
    timer_ = qx::platform().mainQueue->postDelayed(std::chrono::milliseconds(kPeriodMs),
                                                   [this, generation] { fire(generation); });
  }
  double time = now();
  for (qx::TickObserver* receiver : receivers) {
    double elapsed = time - receiver->lastTick_;
    if (elapsed < receiver->interval_) continue;
    receiver->lastTick_ = time;
    qx::platform().mainQueue->post([this, receiver, elapsed] {
      if (contains(receiver)) receiver->handleTick(elapsed);
    });
  }
}
