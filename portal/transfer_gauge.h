#pragma once
// How many file transfers run at once: the current number and the highest seen, so that tests
// can check a client's concurrency limit from the server's side. Thread-safe.

#include <atomic>
#include <memory>

namespace qx::portal {

class TransferGauge {
 public:
  // Counts one running transfer until the returned lease is dropped.
  std::shared_ptr<void> enter() {
    int now = ++active_;
    for (int peak = peak_; now > peak && !peak_.compare_exchange_weak(peak, now);) {
    }
    return std::shared_ptr<void>(nullptr, [this](void*) { --active_; });
  }
  int active() const { return active_; }
  int peak() const { return peak_; }
  void resetPeak() { peak_ = active_.load(); }

 private:
  std::atomic<int> active_{0};
  std::atomic<int> peak_{0};
};

}  // namespace qx::portal
