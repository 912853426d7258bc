/*
 * Compresses a buffer into one gzip stream with zlib and logs the outcome. gzipData rejects empty
 * input, sets up a Deflater, and lets deflateAll drive deflate to the end into a growing buffer.
 * It then trims the buffer to the bytes written. Each failing step logs zlib's code as text with
 * its message and returns absent.
 */
#include "net/util_gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "base/log.h"

namespace {

constexpr char kWho[] = "QXUtilGzip::gzipData";

template <class... Args>
void logf(const char* format, Args... args) {
  char line[512];
  // kWho fills the first %s, so every line starts with the function name and the format's own
  // arguments follow; text past 511 characters is cut off.
  std::snprintf(line, sizeof line, format, kWho, args...);
  qx::logLine(line);
}

const char* initFailure(int code) {
  switch (code) {
    case Z_VERSION_ERROR:
      return "The version of zlib.h and the version of the library linked do not match.";
    case Z_MEM_ERROR:
      return "Insufficient memory.";
    case Z_STREAM_ERROR:
      return "Invalid parameter passed in to function.";
    default:
      return "Unknown error code.";
  }
}

const char* deflateFailure(int code) {
  switch (code) {
    case Z_VERSION_ERROR:
      return "The version of zlib.h and the version of the library linked do not match.";
    case Z_BUF_ERROR:
      return "Ran out of output buffer for writing compressed bytes.";
    case Z_MEM_ERROR:
      return "Memory could not be allocated for processing.";
    case Z_DATA_ERROR:
      return "The deflate data was invalid or incomplete.";
    case Z_STREAM_ERROR:
      return "The stream state was inconsistent (e.g., next_in or next_out was NULL).";
    case Z_ERRNO:
      return "Error occured while reading file.";
    default:
      return "Unknown error code.";
  }
}

// Owns an initialised deflate stream.
class Deflater {
 public:
  Deflater() = default;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // deflateEnd runs only for a stream that init set up, and copying is deleted so it can never run
  // twice.
  ~Deflater() {
    if (initialised_) deflateEnd(&stream_);
  }
  int init() {
    int code = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    initialised_ = code == Z_OK;
    return code;
  }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool initialised_ = false;
};

const char* zlibMessage(Deflater& deflater) {
  // zlib leaves msg null when it has nothing to report, and the log then shows an empty message.
  return deflater.stream().msg ? deflater.stream().msg : "";
}

// Runs deflate to the end of the stream. The first output buffer has the customary size of
// input × 1.01 + 21 bytes, which small incompressible inputs outgrow (the gzip wrapper alone is
// 18 bytes), so the buffer grows instead of giving a cut-off stream.
int deflateAll(z_stream& stream, const qx::Bytes& data, qx::Bytes& out) {
  // A 10-byte input gets 10 × 1.01 = 10.1, truncated to 10, plus 21, giving a 31-byte first
  // buffer.
  out.resize(static_cast<std::size_t>(static_cast<double>(data.size()) * 1.01) + 21);
  std::size_t inputDone = 0;
  int code = Z_OK;
  while (code == Z_OK) {
    // avail_in and avail_out are uInt, so input or free space above UINT_MAX is fed over several
    // passes.
    std::size_t inputChunk = std::min<std::size_t>(data.size() - inputDone, UINT_MAX);
    // When a pass filled the output, the buffer doubles (31 bytes become 62) and writing resumes
    // at total_out.
    if (stream.total_out == out.size()) out.resize(out.size() * 2);
    std::size_t outputRoom = std::min<std::size_t>(out.size() - stream.total_out, UINT_MAX);
    // The pointers are set again on every pass from the counters, because resizing out may move
    // its storage.
    stream.next_in = const_cast<Bytef*>(data.data() + inputDone);
    stream.avail_in = static_cast<uInt>(inputChunk);
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(outputRoom);
    bool lastInput = inputDone + inputChunk == data.size();
    // Z_FINISH is asked only once the rest of the input fits in this pass, and earlier passes use
    // Z_NO_FLUSH. The loop ends on Z_STREAM_END or on any error code.
    code = deflate(&stream, lastInput ? Z_FINISH : Z_NO_FLUSH);
    // avail_in holds what deflate left unconsumed, so only the consumed part advances inputDone.
    inputDone += inputChunk - stream.avail_in;
  }
  return code;
}

}  // namespace

std::optional<qx::Bytes> QXUtilGzip::gzipData(const qx::Bytes& data) {
  if (data.empty()) {
    logf("%s: Error: Can't compress an empty or nil NSData object");
    return std::nullopt;
  }
  Deflater deflater;
  if (int code = deflater.init(); code != Z_OK) {
    logf("%s: deflateInit2() Error: \"%s\" Message: \"%s\"", initFailure(code),
         zlibMessage(deflater));
    return std::nullopt;
  }
  qx::Bytes out;
  if (int code = deflateAll(deflater.stream(), data, out); code != Z_STREAM_END) {
    logf("%s: deflate() Error: \"%s\" Message: \"%s\"", deflateFailure(code),
         zlibMessage(deflater));
    return std::nullopt;
  }
  // The buffer is larger than the stream, so this cuts it down to the bytes deflate wrote.
  out.resize(deflater.stream().total_out);
  logf("%s: Compressed file from %zu B to %zu B", data.size(), out.size());
  return out;
}
