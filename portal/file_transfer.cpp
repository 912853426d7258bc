/*
 * Serves in-memory bytes or an open file through httplib's content provider, honouring one Range
 * and the switches' shaping. fileBody and memoryBody wrap the bytes as a BodySource. sendBody
 * settles the Range with parseRange and sets the status and req.ranges. It then registers a
 * provider that, for each chunk of at most kChunk bytes, asks a Pacer how much may go, reads that
 * much and writes it to the sink. The provider's captures own the body, the pacer, the lease and
 * the buffer, so all four live as long as the library keeps the provider.
 */
#include "file_transfer.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>

namespace qx::portal {
namespace {

// The most bytes one provider call reads and writes; it is also the buffer's size.
constexpr size_t kChunk = 256 * 1024;

class MemoryBody : public BodySource {
 public:
  explicit MemoryBody(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, char* out, size_t n) const override {
    // A read running past the end fails as a whole, with no partial copy.
    if (offset + n > bytes_.size()) return false;
    std::copy_n(bytes_.data() + offset, n, out);
    return true;
  }

 private:
  std::string bytes_;
};

class FileBody : public BodySource {
 public:
  FileBody(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  // The body owns the descriptor and closes it here. Copying is deleted so that no second object
  // closes it again.
  ~FileBody() override { ::close(fd_); }
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, char* out, size_t n) const override {
    while (n > 0) {
      // pread reads at an explicit offset with no seek. A short read loops for the rest, EINTR
      // retries, and end of file before n bytes (the file shrank) or an error fails.
      ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      offset += static_cast<std::uint64_t>(got);
      n -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// The whole text must be decimal digits: "12" gives 12, while "", "12a", "-3" and values that
// overflow 64 bits give nothing.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t n = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return n;
}

// Paces writes to the rate and cuts the body where the shaping says.
class Pacer {
 public:
  Pacer(TransferShaping shaping, const std::atomic<bool>& stopping)
      : shaping_(shaping), stopping_(stopping), start_(std::chrono::steady_clock::now()) {}

  // How many of `wanted` bytes may be written now; 0 means the connection is to be cut.
  size_t allow(size_t wanted) {
    // Once dropAfter bytes have gone, 0 is returned and the provider fails, which cuts the
    // connection. Before that, a chunk is shortened to end exactly there: with dropAfter 1000 and
    // 900 sent, a 262144-byte request becomes 100.
    if (shaping_.dropAfter) {
      if (sent_ >= *shaping_.dropAfter) return 0;
      wanted = static_cast<size_t>(std::min<std::uint64_t>(wanted, *shaping_.dropAfter - sent_));
    }
    // Chunks are capped at a twentieth of a second's bytes, and at least 1: at 100000 B/s they are
    // 5000 bytes. Each chunk then waits until the bytes already sent are due.
    if (shaping_.bytesPerSecond > 0) {
      wanted = static_cast<size_t>(std::min<std::uint64_t>(
          wanted, std::max<std::uint64_t>(1, shaping_.bytesPerSecond / 20)));
      waitForBudget();
    }
    // Checked after the wait, so a stop that comes while throttling cuts the transfer.
    return stopping_ ? 0 : wanted;
  }
  void sent(size_t n) { sent_ += n; }

 private:
  void waitForBudget() {
    using namespace std::chrono;
    // Due time is start plus sent/rate seconds: 5000 bytes sent at 100000 B/s are due 50 ms after
    // start.
    auto due = start_ + microseconds(sent_ * 1000000 / shaping_.bytesPerSecond);
    while (!stopping_ && steady_clock::now() < due) {
      // Sleeps in slices of at most 20 ms so that a stop is seen within that time.
      std::this_thread::sleep_for(
          std::min<steady_clock::duration>(due - steady_clock::now(), 20ms));
    }
  }

  TransferShaping shaping_;
  const std::atomic<bool>& stopping_;
  std::chrono::steady_clock::time_point start_;
  std::uint64_t sent_ = 0;
};

}  // namespace

std::shared_ptr<BodySource> memoryBody(std::string bytes) {
  return std::make_shared<MemoryBody>(std::move(bytes));
}

std::shared_ptr<BodySource> fileBody(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // The size is fixed when the file is opened; reads beyond a later, shorter end fail.
  return std::make_shared<FileBody>(fd, static_cast<std::uint64_t>(info.st_size));
}

// Worked for size 1000: "bytes=0-499" gives 0..499; "bytes=500-" gives 500..999; "bytes=-200"
// gives 800..999; "bytes=-2000" and "bytes=0-5000" give 0..999; "bytes=1000-" and "bytes=-0" are
// unsatisfiable; "bytes=5-2", "bytes=-" and "bytes=0-1,5-9" give nothing.
std::optional<ByteRange> parseRange(const std::string& header, std::uint64_t size) {
  constexpr std::string_view kPrefix = "bytes=";
  std::string_view range(header);
  if (range.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  range.remove_prefix(kPrefix.size());
  auto dash = range.find('-');
  if (dash == std::string_view::npos || range.find(',') != std::string_view::npos)
    return std::nullopt;
  auto first = number(range.substr(0, dash));
  auto last = number(range.substr(dash + 1));
  // Either side may be empty, but a side that is present must be a number.
  if ((!first && dash > 0) || (!last && dash + 1 < range.size())) return std::nullopt;
  if (!first) {  // "-N": the last N bytes
    if (!last || *last == 0) return last ? std::optional(ByteRange{0, 0, false}) : std::nullopt;
    // On an empty body a suffix range is marked unsatisfiable.
    return ByteRange{size - std::min(*last, size), size - 1, size > 0};
  }
  if (last && *last < *first) return std::nullopt;
  if (*first >= size) return ByteRange{0, 0, false};
  return ByteRange{*first, std::min(last.value_or(size - 1), size - 1), true};
}

void sendBody(const httplib::Request& req, httplib::Response& res, std::shared_ptr<BodySource> body,
              const std::string& contentType, TransferShaping shaping,
              const std::atomic<bool>& stopping, std::shared_ptr<void> lease) {
  std::uint64_t size = body->size();
  auto range =
      req.has_header("Range") ? parseRange(req.get_header_value("Range"), size) : std::nullopt;
  // The library applies req.ranges to the answer by itself; it gets the one range settled here
  // (clamped to the body) or none, so its arithmetic stays inside the body.
  auto& ranges = const_cast<httplib::Request&>(req).ranges;
  ranges.clear();
  res.set_header("Accept-Ranges", "bytes");
  if (range && !range->satisfiable) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  if (range) {
    // Both bounds are inclusive, as in the ByteRange.
    ranges.emplace_back(static_cast<ssize_t>(range->first), static_cast<ssize_t>(range->last));
    res.status = 206;
  } else {
    res.status = 200;
  }
  auto pacer = std::make_shared<Pacer>(shaping, stopping);
  // One buffer per answer, left uninitialised: the provider is called once per chunk.
  std::shared_ptr<char[]> buffer(new char[kChunk]);
  res.set_content_provider(
      static_cast<size_t>(size), contentType,
      [body, pacer, lease, buffer](size_t offset, size_t length, httplib::DataSink& sink) {
        // The library passes the offset and the bytes still wanted. A 0 from the pacer (a cut or a
        // stop) or a failed read returns false, which aborts the answer.
        size_t n = pacer->allow(std::min(length, kChunk));
        if (n == 0 || !body->read(offset, buffer.get(), n)) return false;
        if (!sink.write(buffer.get(), n)) return false;
        // Bytes are counted only after the sink has accepted them, so the pacer's total matches
        // what actually went out.
        pacer->sent(n);
        return true;
      });
}

}  // namespace qx::portal
