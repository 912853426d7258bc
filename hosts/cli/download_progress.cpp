/*
 * Keeps one progress line per record current while downloads run. ProgressView is registered with
 * the engine as a delegate, so each start, data, completion and failure report redraws the lines;
 * draws are at most one per 200 ms unless forced. followDownloads draws once, waits on the
 * command's thread until every record has ended or the command is interrupted, and pauses whatever
 * is still running. It then unregisters the view, drains the queues, draws a last time and turns
 * the outcome into an exit code. downloadStateText, downloadedBytes and formatBytes supply each
 * line's fields.
 */
#include "hosts/cli/download_progress.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "apps/download_engine.h"
#include "hosts/cli/wait.h"

namespace qx::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
// 128 plus SIGINT's number 2, the status a shell reports for a process ended by Ctrl-C.
constexpr int kInterruptedExit = 130;

// Finished, failed, or stopped by another command (`pause`, `cancel`).
bool ended(const QXDownloadRecord& record) {
  auto state = record.dowloadState.load();
  return state == QXDownloadStateFinished || state == QXDownloadStateFailed ||
         state == QXDownloadStatePaused || state == QXDownloadStateCancelled;
}

// The text cut and padded to a column of `width` cells, never splitting a UTF-8 sequence; wide
// (non-ASCII) characters count as two cells.
std::string column(const std::string& text, size_t width) {
  std::string out;
  size_t cells = 0;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The byte count comes from the lead byte alone: "é" (0xC3 0xA9) is 2 bytes and takes 2 cells,
    // and a CJK character (lead 0xE4 to 0xE9) is 3 bytes and also takes 2 cells.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    size_t cellWidth = lead < 0x80 ? 1 : 2;
    // Stops before a character that would pass the width or whose bytes run past the end, so a
    // 30-letter ASCII name in width 24 keeps its first 24 letters.
    if (cells + cellWidth > width || i + length > text.size()) break;
    out.append(text, i, length);
    cells += cellWidth;
    i += length;
  }
  // The loop keeps cells at or below width, so the padding count never underflows.
  return out + std::string(width - cells, ' ');
}

std::string progressLine(const QXDownloadRecord& record) {
  std::uint64_t done = downloadedBytes(record), total = record.contentLenth;
  // A total of 0 gives 0% instead of dividing by zero, and the clamp keeps a count past the total
  // at 100; for example, 512 of 2048 bytes gives 25.
  int percent = total ? static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total)) : 0;
  std::string bar(20, '.');
  // Each 5 percent fills one of the 20 slots, so 25% gives "#####" followed by 15 dots.
  std::fill_n(bar.begin(), percent / 5, '#');
  char line[256];
  std::snprintf(
      line, sizeof line, "%s [%s] %3d%% %10s / %-10s %8s/s %-11s",
      column(record.displayName.get().value_or(record.gameID.get().value_or("?")), 24).c_str(),
      bar.c_str(), percent, formatBytes(done).c_str(), formatBytes(total).c_str(),
      formatBytes(record.speed.load() << 10).c_str(), downloadStateText(record).c_str());
  return line;
}

// Redraws the lines in place on a terminal; elsewhere prints them at most once per interval.
// Drawn from the main queue (the engine's reports) and from the command's thread.
class ProgressView final : public QXDownloadDelegate {
 public:
  ProgressView(std::ostream& out, std::vector<QXDownloadRecordPtr> records, bool terminal)
      : out_(out), records_(std::move(records)), terminal_(terminal) {}

  void fetchStart(const HttpRequestPtr&, const QXDownloadRecordPtr&) override { draw(); }
  void fetchReceiveData(const HttpRequestPtr&, const QXDownloadRecordPtr&) override { draw(); }
  void fetchComplete(const HttpRequestPtr&, const QXDownloadRecordPtr&) override { draw(true); }
  void fetchFailed(const HttpRequestPtr&, const QXDownloadRecordPtr&) override { draw(true); }

  bool allEnded() const {
    return std::all_of(records_.begin(), records_.end(), [](const auto& r) { return ended(*r); });
  }

  void draw(bool force = false) {
    // Engine reports on the main queue and the command's thread both call draw, so the output and
    // lastDraw_ are shared under this lock.
    std::lock_guard lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    // Forced draws (completion, failure, and the first and last draws) skip the 200 ms throttle.
    if (!force && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    // After the first draw, the cursor moves up one row per record, so the loop below overwrites
    // the previous lines instead of adding new ones.
    if (terminal_ && drawn_) out_ << "\x1b[" << records_.size() << "A";
    for (const auto& record : records_)
      out_ << (terminal_ ? "\r\x1b[K" : "") << progressLine(*record) << "\n";
    out_.flush();
    drawn_ = true;
  }

 private:
  std::ostream& out_;
  std::vector<QXDownloadRecordPtr> records_;
  bool terminal_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
  std::mutex mutex_;
};

}  // namespace

std::string downloadStateText(const QXDownloadRecord& record) {
  // The order of checks matters: a running record reads "downloading" even if another flag is set,
  // and anything not matched (paused, cancelled) falls through to "paused".
  if (record.isExecuting()) return "downloading";
  // A record just handed to the engine is shown as queued until its request exists.
  if (record.isRequesting() || record.dowloadState == QXDownloadStateNew) return "queued";
  if (record.dowloadState == QXDownloadStateFinished) return "finished";
  if (record.isFailed) return "failed";
  return "paused";
}

std::uint64_t downloadedBytes(const QXDownloadRecord& record) {
  // While a request runs, or once the download has finished, the running count is used; otherwise
  // the partial file's size on disk, falling back to the count when there is no path or the size
  // cannot be read.
  if (record.isRequesting() || record.dowloadState == QXDownloadStateFinished)
    return record.tempLenth;
  const auto partial = record.tempPath.get();
  if (!partial) return record.tempLenth;
  std::error_code ec;
  auto size = std::filesystem::file_size(*partial, ec);
  return ec ? record.tempLenth.load() : size;
}

std::string formatBytes(std::uint64_t bytes) {
  static const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // 1536 is divided once, giving 1.5 and "KiB"; 500 stays at unit 0 and prints "500 B" with no
  // decimals. Values past TiB stay in TiB.
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  // to_chars rounds as printf does, at a fraction of its cost: a listing prints three per record.
  char text[32];
  const auto written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, unit == 0 ? 0 : 1);
  return std::string(text, written.ptr) + " " + kUnits[unit];
}

ExitCode followDownloads(Context& context, const std::vector<QXDownloadRecordPtr>& records) {
  auto& engine = QXDownloadEngine::downloadEngine();
  auto view = std::make_shared<ProgressView>(context.out, records, context.terminal);
  // The view is registered before the first forced draw, so no report between the two is missed.
  engine.registerDelegate(view);
  view->draw(true);
  waitUntil([&] { return context.interrupted() || view->allEnded(); },
            std::chrono::hours(24 * 365));
  // Taken from the records rather than from context.interrupted(): if Ctrl-C comes just as the
  // last download ends, the run counts as ended.
  const bool interrupted = !view->allEnded();
  if (interrupted) engine.pauseDownloadBatch(records, [] {});
  engine.removeDelegate(view.get());
  drainQueues();
  view->draw(true);
  if (interrupted) {
    context.err << "kestrix: paused; 'kestrix resume GAMEID' continues\n";
    return static_cast<ExitCode>(kInterruptedExit);
  }
  bool failed = false;
  for (const auto& record : records) {
    // Records that were paused or cancelled by another command are not failures here, so they
    // still lead to kSuccess.
    if (!record->isFailed) continue;
    failed = true;
    context.err << "kestrix: " << record->gameID.get().value_or("?")
                << " failed: " << record->failureReason.get().value_or("no reason given") << "\n";
  }
  return failed ? kFailure : kSuccess;
}

}  // namespace qx::cli
