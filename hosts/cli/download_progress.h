#pragma once
// The foreground part of `kestrix download` and `kestrix resume`: follows the transfers a command
// started or joined, draws a progress line per download (bytes, total, speed) in the terminal the
// command came from, and returns when every one of them has ended. Ctrl-C there pauses them (the
// queue file is saved) and returns. Runs on the command's thread; the engine's reports redraw
// from the main queue.

#include <ostream>
#include <string>
#include <vector>

#include "apps/download_record.h"
#include "hosts/cli/command.h"

namespace qx::cli {

// "queued", "downloading", "paused", "failed" or "finished".
std::string downloadStateText(const QXDownloadRecord& record);
// Bytes of the download so far: the partial file's size when no request runs (that is where a
// resume starts), else the running count.
std::uint64_t downloadedBytes(const QXDownloadRecord& record);
// 1536 -> "1.5 KiB".
std::string formatBytes(std::uint64_t bytes);

// Exit code: success when every download finished or was stopped by another command (`pause`,
// `cancel`), failure when one failed, 130 on Ctrl-C.
ExitCode followDownloads(Context& context, const std::vector<QXDownloadRecordPtr>& records);

}  // namespace qx::cli
