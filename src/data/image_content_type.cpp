/*
 * Names an image's media type from its leading bytes; the file variant reads up to twelve and
 * passes them to the signature checks.
 */
#include "data/image_content_type.h"

#include <fstream>

namespace qx {
namespace {

// Twelve bytes reach the second tag of the WEBP check, which sits at offsets 8 to 11.
constexpr std::size_t kSniffBytes = 12;

bool startsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string imageContentType(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (startsWith(bytes, "GIF87a"sv) || startsWith(bytes, "GIF89a"sv)) return "image/gif";
  if (startsWith(bytes, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (startsWith(bytes, "RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) return "image/webp";
  if (startsWith(bytes, "BM"sv)) return "image/bmp";
  return "application/octet-stream";
}

std::string imageFileContentType(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(kSniffBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A missing or short file gives fewer bytes; an empty read matches nothing and yields
  // application/octet-stream.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return imageContentType(bytes);
}

}  // namespace qx
