#include "artwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "png_image.h"
#include "stable_hash.h"

namespace qx::portal {
namespace {

constexpr int kSamples = 4;  // per side of a pixel, for smooth edges

Rgb hsl(double hue, double saturation, double lightness) {
  auto channel = [&](double n) {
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

// Pixels with shapes painted over them; a shape is a test of a point in pixel units.
class Canvas {
 public:
  Canvas(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {
    pixels_.resize(static_cast<size_t>(width) * height);
  }
  // Top to bottom from `top` to `bottom`.
  void gradient(Rgb top, Rgb bottom) {
    for (std::uint32_t y = 0; y < height_; ++y)
      for (std::uint32_t x = 0; x < width_; ++x)
        at(x, y) = mix(top, bottom, static_cast<double>(y) / std::max(1u, height_ - 1));
  }
  void paint(const std::function<bool(double, double)>& inside, Rgb colour) {
    for (std::uint32_t y = 0; y < height_; ++y)
      for (std::uint32_t x = 0; x < width_; ++x) {
        int hits = 0;
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx)
            hits += inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples);
        if (hits) at(x, y) = mix(at(x, y), colour, hits / double(kSamples * kSamples));
      }
  }
  std::string png() const { return encodePng(width_, height_, pixels_); }
  double width() const { return width_; }
  double height() const { return height_; }

 private:
  Rgb& at(std::uint32_t x, std::uint32_t y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  std::uint32_t width_, height_;
  std::vector<Rgb> pixels_;
};

double hueOf(const Game& game) { return static_cast<double>(stableHash(game.bundleId) % 360); }

std::function<bool(double, double)> emblem(int kind, double cx, double cy, double r) {
  switch (kind) {
    case 0:
      return [=](double x, double y) { return std::hypot(x - cx, y - cy) < r; };
    case 1:
      return [=](double x, double y) { return std::abs(x - cx) + std::abs(y - cy) < r * 1.2; };
    case 2:  // a triangle pointing right, like a play button
      return [=](double x, double y) {
        double dx = x - (cx - r * 0.7), dy = y - cy;
        return dx > 0 && std::abs(dy) < r * 0.95 - dx * 0.55;
      };
    default: {  // a ring
      return [=](double x, double y) {
        double d = std::hypot(x - cx, y - cy);
        return d < r && d > r * 0.55;
      };
    }
  }
}

// Sky, a sun and two rows of hills; `variant` moves them.
std::string scene(const Game& game, std::uint32_t width, std::uint32_t height, int variant) {
  const double hue = hueOf(game);
  Canvas canvas(width, height);
  canvas.gradient(hsl(hue, 0.7, 0.78), hsl(std::fmod(hue + 40, 360), 0.6, 0.55));
  const double w = canvas.width(), h = canvas.height();
  const double sunX = w * (0.25 + 0.25 * variant), sunY = h * 0.3, sunR = std::min(w, h) * 0.12;
  canvas.paint([=](double x, double y) { return std::hypot(x - sunX, y - sunY) < sunR; },
               hsl(45, 0.95, 0.7));
  for (int row = 0; row < 2; ++row) {
    const double base = h * (0.62 + 0.16 * row), wave = h * 0.06, phase = variant * 1.7 + row;
    canvas.paint(
        [=](double x, double y) { return y > base + wave * std::sin(x / w * 6.3 + phase); },
        hsl(std::fmod(hue + 30 + row * 15, 360), 0.5, 0.42 - row * 0.1));
  }
  canvas.paint(emblem(variant % 4, w * 0.7, h * 0.55, std::min(w, h) * 0.08), Rgb{255, 255, 255});
  return canvas.png();
}

// Drawn once per game and picture: connections ask for them from their own threads.
std::string remembered(const Game& game, const std::string& picture,
                       const std::function<std::string()>& draw) {
  static std::mutex mutex;
  static std::map<std::string, std::string> drawn;
  const std::string key = game.bundleId + "/" + picture;
  {
    std::lock_guard lock(mutex);
    if (auto it = drawn.find(key); it != drawn.end()) return it->second;
  }
  std::string png = draw();
  std::lock_guard lock(mutex);
  return drawn.emplace(key, std::move(png)).first->second;
}

std::string drawIcon(const Game& game) {
  const double hue = hueOf(game);
  Canvas canvas(kIconSide, kIconSide);
  canvas.gradient(hsl(hue, 0.75, 0.62), hsl(hue, 0.7, 0.38));
  const double c = kIconSide / 2.0;
  const int kind = static_cast<int>(stableHash(game.bundleId + "#emblem") % 4);
  canvas.paint(emblem(kind, c + 1, c + 2, kIconSide * 0.3), hsl(hue, 0.6, 0.25));  // shadow
  canvas.paint(emblem(kind, c, c, kIconSide * 0.3), Rgb{255, 255, 255});
  return canvas.png();
}

}  // namespace

std::string iconPng(const Game& game) {
  return remembered(game, "icon", [&] { return drawIcon(game); });
}

std::string screenshotPng(const Game& game, int index) {
  return remembered(game, "shot" + std::to_string(index),
                    [&] { return scene(game, kScreenshotWidth, kScreenshotHeight, index); });
}

std::string bannerPng(const Game& game) {
  return remembered(game, "banner", [&] { return scene(game, kBannerWidth, kBannerHeight, 0); });
}

}  // namespace qx::portal
