#include "apps/download_speed.h"

#include <cmath>

namespace qx {

namespace {

// The first chunks after the headers are often what the connection had already buffered, read in
// microseconds: an estimate over less time than this would claim gigabytes a second.
constexpr float kFirstEstimateSeconds = 0.1f;

std::uint64_t kibPerSecond(std::uint64_t bytes, float seconds) {
  return static_cast<std::uint64_t>(static_cast<float>(bytes >> 10) / seconds);
}
}  // namespace

void receiveBytes(QXDownloadRecord& record, std::uint64_t length, double now) {
  float elapsed = static_cast<float>(std::fabs(now - record.lastDate.load()));
  record.tempLenth += length;
  record.lastReadLenth += length;
  if (elapsed > 1.0f) {
    record.speed = kibPerSecond(record.lastReadLenth, elapsed);
    record.lastReadLenth = 0;
    record.lastDate = now;
  }
  if (record.speed == 0 && elapsed >= kFirstEstimateSeconds)
    record.speed = kibPerSecond(record.lastReadLenth, elapsed);
}

}  // namespace qx
