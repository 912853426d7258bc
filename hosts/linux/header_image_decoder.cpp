#include "hosts/linux/header_image_decoder.h"

#include <array>
#include <cstring>
#include <fstream>
#include <string>

namespace qx::linux_host {
namespace {

using Size = std::pair<std::uint32_t, std::uint32_t>;

// Enough for the PNG header chunks and for the JPEG markers before the frame header in
// ordinary files (EXIF blocks included).
constexpr std::size_t kHeaderBytes = 256 * 1024;
// Larger sides than any image format here allows: such a header is damaged.
constexpr std::uint32_t kMaxSide = 1u << 16;

std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t be16(const unsigned char* p) { return std::uint32_t(p[0]) << 8 | p[1]; }

// The first chunk is IHDR, or CgBI followed by IHDR.
std::optional<Size> pngSize(const std::string& bytes) {
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 8 || std::memcmp(p, kSignature, 8) != 0) return std::nullopt;
  std::size_t at = 8;
  for (int chunk = 0; chunk < 2 && at + 8 <= bytes.size(); ++chunk) {
    const std::uint32_t length = be32(p + at);
    const std::string type(bytes.data() + at + 4, 4);
    if (type == "IHDR") {
      if (length != 13 || at + 8 + 13 > bytes.size()) return std::nullopt;
      return Size{be32(p + at + 8), be32(p + at + 12)};
    }
    if (type != "CgBI") return std::nullopt;
    at += 12 + std::size_t(length);  // length, type, data, CRC
  }
  return std::nullopt;
}

// The logical screen size, little-endian, after the six signature bytes.
std::optional<Size> gifSize(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 10 ||
      (bytes.compare(0, 6, "GIF87a") != 0 && bytes.compare(0, 6, "GIF89a") != 0))
    return std::nullopt;
  return Size{std::uint32_t(p[6]) | std::uint32_t(p[7]) << 8,
              std::uint32_t(p[8]) | std::uint32_t(p[9]) << 8};
}

bool isFrameHeader(unsigned char marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the markers from the start of image to the first frame header.
std::optional<Size> jpegSize(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 4 || p[0] != 0xFF || p[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (p[at] != 0xFF) return std::nullopt;
    const unsigned char marker = p[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::uint32_t length = be16(p + at + 2);
    if (length < 2) return std::nullopt;
    if (isFrameHeader(marker)) {
      if (at + 9 > bytes.size()) return std::nullopt;
      return Size{be16(p + at + 7), be16(p + at + 5)};
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end or scan before any frame
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Image> HeaderImageDecoder::load(const std::filesystem::path& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(kHeaderBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  auto size = pngSize(bytes);
  if (!size) size = jpegSize(bytes);
  if (!size) size = gifSize(bytes);
  if (!size || size->first == 0 || size->second == 0 || size->first > kMaxSide ||
      size->second > kMaxSide)
    return std::nullopt;
  return Image{path, size->first, size->second, 0};
}

}  // namespace qx::linux_host
