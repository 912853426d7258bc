/*
 * Writes minimal truecolour PNG files: makePng paints a colour with stripes of its inverse, and
 * encodePng lays the pixels out as unfiltered scanlines, compresses them with zlib and wraps them
 * in IHDR, IDAT and IEND chunks, each with its length and CRC. colourFor takes a colour from a
 * stable hash of a text.
 */
#include "png_image.h"

#include <zlib.h>

#include "stable_hash.h"

namespace qx::portal {
namespace {

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The length counts only the data, while the CRC covers the chunk type followed by the data.
void putChunk(std::string& out, const char type[4], const std::string& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  putBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Each row begins with a filter byte, so the buffer holds (width * 3 + 1) * height bytes, e.g. 172
// * 57 = 9804 for a 57 by 57 icon.
std::string scanlines(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& pixels) {
  std::string raw;
  raw.reserve((static_cast<size_t>(width) * 3 + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter type: none
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgb& p = pixels[static_cast<size_t>(y) * width + x];
      raw.push_back(static_cast<char>(p.r));
      raw.push_back(static_cast<char>(p.g));
      raw.push_back(static_cast<char>(p.b));
    }
  }
  return raw;
}

// The buffer is sized to compressBound's worst case and then shrunk to the length compress2
// reports; the zlib stream it produces is the format IDAT holds.
std::string deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

}  // namespace

std::string makePng(std::uint32_t width, std::uint32_t height, Rgb colour) {
  // The stripe colour is the inverse of the base colour in each channel.
  const Rgb stripe{static_cast<std::uint8_t>(255 - colour.r),
                   static_cast<std::uint8_t>(255 - colour.g),
                   static_cast<std::uint8_t>(255 - colour.b)};
  std::vector<Rgb> pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) pixels.push_back((x + y) % 8 < 2 ? stripe : colour);
  return encodePng(width, height, pixels);
}

std::string encodePng(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& pixels) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putBigEndian(header, width);
  putBigEndian(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no filter, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", deflate(scanlines(width, height, pixels)));
  putChunk(png, "IEND", "");
  return png;
}

Rgb colourFor(const std::string& text) {
  // Only the low 32 bits of the hash are kept; their lowest three bytes become red, green and
  // blue.
  auto h = static_cast<std::uint32_t>(stableHash(text));
  return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
          static_cast<std::uint8_t>(h >> 16)};
}

}  // namespace qx::portal
