/*
 * Inflates gzip or zlib data with zlib, either from bytes into memory or from one file into
 * another through a temporary file. Both paths go through Inflater, which hands each produced
 * block to a sink callback that applies the size limit and stores the block; when the sink refuses
 * a block, inflation stops. Success needs the stream's end marker, so truncated input fails.
 */
#include "net/http/gzip_stream.h"

#include <zlib.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <system_error>

namespace qx {
namespace {

constexpr std::size_t kChunk = 256 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Owns an inflating z_stream; feeds input and hands every produced block to `sink`.
class Inflater {
 public:
  // 15 + 32 selects the largest window and lets zlib detect either a gzip or a zlib header by
  // itself.
  Inflater() { ok_ = inflateInit2(&z_, 15 + 32) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Returns false on corrupt data or when the sink refuses a block.
  bool feed(const unsigned char* data, std::size_t size,
            const std::function<bool(const unsigned char*, std::size_t)>& sink) {
    if (!ok_) return false;
    // zlib's input pointer is not const, but inflate only reads through it.
    z_.next_in = const_cast<unsigned char*>(data);
    z_.avail_in = static_cast<uInt>(size);
    unsigned char out[64 * 1024];
    // Once the stream has ended, later feeds do nothing and return true, so bytes after the end of
    // the stream are ignored.
    while (!finished_) {
      z_.next_out = out;
      z_.avail_out = sizeof out;
      int rc = inflate(&z_, Z_NO_FLUSH);
      // This result with no input left means nothing more can be produced until more data arrives,
      // which is normal between chunks.
      if (rc == Z_BUF_ERROR && z_.avail_in == 0) break;  // wants more input
      if (rc != Z_OK && rc != Z_STREAM_END) return false;
      // The sink may receive a block of zero bytes.
      if (!sink(out, sizeof out - z_.avail_out)) return false;
      finished_ = rc == Z_STREAM_END;
      // Spare output space with no input left means everything fed so far is inflated; a full
      // output buffer loops again because more output may be pending.
      if (z_.avail_out != 0 && z_.avail_in == 0) break;
    }
    return true;
  }
  bool finished() const { return finished_; }

 private:
  z_stream z_{};
  bool ok_ = false;
  bool finished_ = false;
};

Status tooLarge(std::int64_t maxBytes) {
  return Status::error("gzip: the data inflates to more than " + std::to_string(maxBytes) +
                       " bytes");
}
}  // namespace

Result<Bytes> gzipInflate(const Bytes& data, std::int64_t maxBytes) {
  Inflater inflater;
  Bytes out;
  bool overran = false;
  bool ok = inflater.feed(data.data(), data.size(), [&](const unsigned char* p, std::size_t n) {
    // Checked before storing, so out never exceeds maxBytes: with maxBytes 100 and 90 bytes
    // stored, a 20-byte block is refused.
    overran = static_cast<std::int64_t>(out.size() + n) > maxBytes;
    if (!overran) out.insert(out.end(), p, p + n);
    return !overran;
  });
  // Checked before the corruption test because a refused block also makes feed() return false.
  if (overran) return tooLarge(maxBytes);
  if (!ok || !inflater.finished())
    return Status::error("gzip: the compressed data is corrupt or incomplete");
  return out;
}

Status gzipInflateFile(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::int64_t maxBytes) {
  File in(std::fopen(from.c_str(), "rb"));
  if (!in) return Status::error("cannot open '" + from.string() + "'");
  // The output goes to "<to>.inflating" first, so `to` is replaced only by a complete result.
  std::filesystem::path part = to.string() + ".inflating";
  File out(std::fopen(part.c_str(), "wb"));
  if (!out) return Status::error("cannot create '" + part.string() + "'");
  Inflater inflater;
  std::int64_t written = 0;
  auto sink = [&](const unsigned char* p, std::size_t n) {
    written += static_cast<std::int64_t>(n);
    // written grows before the check, so after cleanup it still shows whether the limit was the
    // cause.
    return written <= maxBytes && std::fwrite(p, 1, n, out.get()) == n;
  };
  auto buffer = std::make_unique<unsigned char[]>(kChunk);
  bool ok = true;
  while (ok) {
    std::size_t n = std::fread(buffer.get(), 1, kChunk, in.get());
    // Zero means end of file or a read error; ferror below tells them apart.
    if (n == 0) break;
    ok = inflater.feed(buffer.get(), n, sink);
  }
  ok = ok && !std::ferror(in.get()) && inflater.finished();
  // release() hands the file to fclose so the deleter does not close it a second time; a failed
  // close fails the whole inflation.
  ok = (std::fclose(out.release()) == 0) && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(part, to, ec);
  if (!ok || ec) {
    // The temporary file is removed on every failure, including a failed rename.
    std::filesystem::remove(part, ec);
    // The size error takes precedence when other failures happened as well.
    if (written > maxBytes) return tooLarge(maxBytes);
    return Status::error("cannot inflate '" + from.string() + "' into '" + to.string() + "'");
  }
  return Status::ok();
}

}  // namespace qx
