#pragma once
// Images of installed applications (icons, artwork). The registry needs to know whether a file
// is an image and how large it is; drawing is the display host's business, so an image here is
// its file, its pixel size and the corner radius the display gives it.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qx {

struct Image {
  std::filesystem::path path;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double cornerRadius = 0;  // in pixels; 0 for square corners
  bool operator==(const Image&) const = default;
};

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // The image in the file, or nothing when the file is missing or no image of a known format.
  // Thread-safe.
  virtual std::optional<Image> load(const std::filesystem::path& path) const = 0;
};

// The image with rounded corners of the given radius.
inline Image roundedImage(Image image, double radius) {
  image.cornerRadius = radius;
  return image;
}

}  // namespace qx
