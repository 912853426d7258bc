/*
 * Draws pictures into a row-major pixel vector. gradient() sets every pixel from a vertical blend,
 * and each paint() call then blends a shape's colour over what is already there by the share of
 * sub-pixel samples that fall inside the shape, so later calls cover earlier ones. hsl() and mix()
 * are the colour helpers both rely on.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace qx::portal {
namespace {

// Gives 16 samples per pixel, so a pixel's coverage moves in steps of one sixteenth.
constexpr int kSamples = 4;  // per side of a pixel, for smooth edges

}  // namespace

Rgb hsl(double hue, double saturation, double lightness) {
  auto channel = [&](double n) {
    // The n values 0, 8 and 4 yield red, green and blue; e.g. hue 0, saturation 1 and lightness
    // 0.5 give red 255, green 0 and blue 0.
    double k = std::fmod(n + hue / 30.0, 12.0);
    double a = saturation * std::min(lightness, 1 - lightness);
    double v = lightness - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    return static_cast<std::uint8_t>(std::lround(v * 255));
  };
  return {channel(0), channel(8), channel(4)};
}

Rgb mix(Rgb a, Rgb b, double t) {
  auto m = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Canvas::Canvas(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {
  pixels_.resize(static_cast<size_t>(width) * height);
}

void Canvas::gradient(Rgb top, Rgb bottom) {
  for (std::uint32_t y = 0; y < height_; ++y)
    for (std::uint32_t x = 0; x < width_; ++x)
      at(x, y) = mix(top, bottom, static_cast<double>(y) / std::max(1u, height_ - 1));
}

void Canvas::paint(const Shape& inside, Rgb colour, double opacity) {
  for (std::uint32_t y = 0; y < height_; ++y)
    for (std::uint32_t x = 0; x < width_; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          hits += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
      if (hits) at(x, y) = mix(at(x, y), colour, opacity * hits / double(kSamples * kSamples));
    }
}

}  // namespace qx::portal
