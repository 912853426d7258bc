/*
 * Inflates a gzip or zlib stream with zlib, 16 KiB at a time into a growing string, and checks for
 * the gzip magic bytes.
 */
#include "gzip_inflate.h"

#include <zlib.h>

#include <memory>

namespace qx::portal {

std::optional<std::string> inflateGzip(std::string_view compressed) {
  z_stream stream{};
  // 15 is the largest window; adding 32 makes zlib detect the header by itself.
  if (inflateInit2(&stream, 15 + 32) != Z_OK) return std::nullopt;  // 32: gzip or zlib header
  // inflateEnd runs on every return path.
  std::unique_ptr<z_stream, int (*)(z_stream*)> owner(&stream, inflateEnd);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    rc = inflate(&stream, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return std::nullopt;
    out.append(buffer, sizeof buffer - stream.avail_out);
    // With input used up and output room left, zlib had nothing more to give: the stream ended
    // early. When the output is full instead, the loop runs again to drain it.
    if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
      return std::nullopt;  // truncated
  }
  return out;
}

bool looksGzipped(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

}  // namespace qx::portal
