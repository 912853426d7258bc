/*
 * Draws a game's icon, screenshots and banner as PNGs from its bundle id alone. A stable hash
 * picks the hue and the icon's emblem, and scene paints sky, sun, hills and an emblem moved by a
 * variant. Finished pictures are kept in a process-wide map, so later requests return the stored
 * bytes.
 */
#include "artwork.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "canvas.h"
#include "stable_hash.h"

namespace qx::portal {
namespace {

double hueOf(const Game& game) { return static_cast<double>(stableHash(game.bundleId) % 360); }

Shape emblem(int kind, double cx, double cy, double r) {
  // Kinds 0 to 2 are a disc, a diamond and a triangle; any other value, negatives included, gives
  // the ring.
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
  // variant moves the sun across: 0 puts it at a quarter of the width, 1 at half and 2 at three
  // quarters.
  const double sunX = w * (0.25 + 0.25 * variant), sunY = h * 0.3, sunR = std::min(w, h) * 0.12;
  canvas.paint([=](double x, double y) { return std::hypot(x - sunX, y - sunY) < sunR; },
               hsl(45, 0.95, 0.7));
  for (int row = 0; row < 2; ++row) {
    // The rows sit at 62% and 78% of the height. Each fills everything below a sine wave whose
    // period of about 6.3 spans roughly the width, and the second row is painted over the first,
    // 0.1 darker.
    const double base = h * (0.62 + 0.16 * row), wave = h * 0.06, phase = variant * 1.7 + row;
    canvas.paint(
        [=](double x, double y) { return y > base + wave * std::sin(x / w * 6.3 + phase); },
        hsl(std::fmod(hue + 30 + row * 15, 360), 0.5, 0.42 - row * 0.1));
  }
  // variant % 4 picks the emblem, so screenshots 1 to 4 show a diamond, a triangle, a ring and a
  // disc, and the banner's variant 0 shows a disc.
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
  // Drawing runs outside the lock so other pictures are not held up. Two threads may draw the same
  // key, but emplace keeps the first stored copy, so every caller gets the same bytes.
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
  // The shadow is the same emblem offset by (1, 2) in a dark shade, painted first so the white
  // emblem covers all but its edge.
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
