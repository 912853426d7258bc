#pragma once
// Counts the bytes that all requests move and gives their average per second over the last
// few whole seconds. Thread-safe; one per Services (core/services.h).

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace qx {

class BandwidthMeter {
 public:
  static BandwidthMeter& shared();
  void add(std::int64_t bytes);
  double averagePerSecond();

 private:
  static constexpr int kSeconds = 5;
  void advanceTo(std::int64_t second);  // mutex_ held

  std::mutex mutex_;
  std::array<std::int64_t, kSeconds> buckets_{};  // bytes of the last whole seconds
  std::int64_t currentSecond_ = 0;
  std::int64_t current_ = 0;  // bytes of the running second
};

}  // namespace qx
