#pragma once
// A picture drawn in code: pixels with a vertical gradient and anti-aliased shapes painted over
// them, encoded as PNG. The portal's artwork (game icons, scenes, the guide) is drawn on it.
// Not thread-safe; one canvas per picture.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "png_image.h"

namespace qx::portal {

// A colour from hue (degrees), saturation and lightness (0 to 1).
Rgb hsl(double hue, double saturation, double lightness);
// `t` of the way from `a` to `b`.
Rgb mix(Rgb a, Rgb b, double t);

// A shape is a test of a point in pixel units.
using Shape = std::function<bool(double x, double y)>;

class Canvas {
 public:
  Canvas(std::uint32_t width, std::uint32_t height);
  // Top to bottom from `top` to `bottom`.
  void gradient(Rgb top, Rgb bottom);
  // Covers the shape with the colour; `opacity` below 1 lets what is under it show through.
  void paint(const Shape& inside, Rgb colour, double opacity = 1);
  std::string png() const { return encodePng(width_, height_, pixels_); }
  double width() const { return width_; }
  double height() const { return height_; }

 private:
  Rgb& at(std::uint32_t x, std::uint32_t y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  std::uint32_t width_, height_;
  std::vector<Rgb> pixels_;
};

}  // namespace qx::portal
