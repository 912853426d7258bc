#pragma once
// Progress and speed of a download, from a byte counter and the time of the last sample: the
// speed is sampled at most once per second, and before the first sample a first estimate is
// taken from whatever arrived since the response headers, once a tenth of a second has passed.
// Called on the engine task queue.

#include <cstdint>

#include "apps/download_record.h"

namespace qx {

// Counts `length` new bytes at `now` (monotonic seconds) and updates the speed in KiB per second.
void receiveBytes(QXDownloadRecord& record, std::uint64_t length, double now);

}  // namespace qx
