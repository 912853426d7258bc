#pragma once
// The checks before a download starts or resumes, the same for one row, one upgrade or all of
// them: no network refuses with the notice "无网络连接"; outside Wi-Fi with the reminder on, the
// user is asked first; otherwise it starts at once.
//
// Threads: main queue.
#include <cstdint>
#include <functional>
#include <string>

namespace qx {

enum class DownloadCheck { Refused, Asked, Started };

// `start` runs at once, or when the user confirms; `declined` when the user cancels.
DownloadCheck startDownloadWithChecks(std::uint64_t bytes, const std::function<void()>& start,
                                      const std::function<void()>& declined = {});

// Bytes as megabytes with the given number of decimals: "%0.1f" or "%0.2f".
std::string megabytes(std::uint64_t bytes, int decimals = 1);

}  // namespace qx
