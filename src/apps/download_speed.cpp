#include "apps/download_speed.h"

#include <cmath>

namespace qx {

namespace {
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
  if (record.speed == 0 && elapsed != 0.0f)
    record.speed = kibPerSecond(record.lastReadLenth, elapsed);
}

}  // namespace qx
