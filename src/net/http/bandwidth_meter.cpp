/*
 * Keeps five one-second buckets of byte counts plus a count for the running second, keyed by
 * steady-clock seconds. add() and averagePerSecond() both move the window to the current second
 * under the lock first, so the average covers the last five finished seconds and leaves out the
 * running one.
 */
#include "net/http/bandwidth_meter.h"

#include <algorithm>
#include <numeric>

#include "core/services.h"

namespace qx {
namespace {
std::int64_t nowSecond() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

BandwidthMeter& BandwidthMeter::shared() {
  return *qx::services().shared<BandwidthMeter>([] { return new BandwidthMeter(); });
}

void BandwidthMeter::advanceTo(std::int64_t second) {
  if (second == currentSecond_) return;
  // Capped at the window length because further rotations would only zero buckets again. For
  // example, after 2 seconds the running count goes into one bucket and a zero bucket follows it,
  // for the second that saw no bytes.
  auto elapsed = std::min<std::int64_t>(second - currentSecond_, kSeconds);
  for (std::int64_t i = 0; i < elapsed; ++i) {
    std::rotate(buckets_.begin(), buckets_.begin() + 1, buckets_.end());
    buckets_.back() = i == 0 ? current_ : 0;
  }
  current_ = 0;
  currentSecond_ = second;
}

void BandwidthMeter::add(std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  advanceTo(nowSecond());
  current_ += bytes;
}

double BandwidthMeter::averagePerSecond() {
  std::lock_guard lock(mutex_);
  advanceTo(nowSecond());
  // Always divided by five, even before five seconds have passed.
  return double(std::accumulate(buckets_.begin(), buckets_.end(), std::int64_t{0})) / kSeconds;
}

}  // namespace qx
