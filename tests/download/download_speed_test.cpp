#include "apps/download_speed.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadSpeed, FirstEstimateAtOnceThenOneSampleASecond) {
  QXDownloadRecord record;
  record.lastDate = 100.0;  // the response headers arrived
  record.tempLenth = 1000;  // already on disk
  struct Step {
    double at;
    std::uint64_t bytes, speed, lastRead;
  } steps[] = {
      {100.5, 10 << 10, 20, 10 << 10},  // first estimate: 10 KiB in half a second
      {100.8, 10 << 10, 20, 20 << 10},  // within the second: unchanged
      {101.5, 40 << 10, 40, 0},         // sample: 60 KiB over 1.5 s, counter restarts
      {101.6, 1 << 10, 40, 1 << 10},    // within the second again
      {102.0, 1 << 10, 40, 2 << 10},    // exactly 0.5 s: no sample yet
      {103.5, 0, 1, 0},                 // 2 KiB over 2 s
  };
  std::uint64_t total = 1000;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.at);
    qx::receiveBytes(record, step.bytes, step.at);
    total += step.bytes;
    EXPECT_EQ(record.speed, step.speed);
    EXPECT_EQ(record.lastReadLenth, step.lastRead);
    EXPECT_EQ(record.tempLenth, total);
  }
}

TEST(DownloadSpeed, NoEstimateFromABufferedBurstOrBelowOneKiB) {
  QXDownloadRecord record;
  record.lastDate = 50.0;
  qx::receiveBytes(record, 1 << 20, 50.0);  // same instant: nothing to divide by
  EXPECT_EQ(record.speed, 0u);
  qx::receiveBytes(record, 1 << 20, 50.0001);  // buffered bytes, read at once: no line speed
  EXPECT_EQ(record.speed, 0u);
  qx::receiveBytes(record, 1 << 20, 50.2);  // 3 MiB in 0.2 s
  EXPECT_EQ(record.speed, 15360u);
  QXDownloadRecord slow;
  slow.lastDate = 50.0;
  qx::receiveBytes(slow, 1023, 50.5);  // under 1 KiB counts as 0 KiB
  EXPECT_EQ(slow.speed, 0u);
}

}  // namespace
