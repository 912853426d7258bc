#pragma once
// The pictures the portal's pages show, drawn from the game so that each game keeps its own look
// across runs: icons (a shape on a gradient in the game's hue), screenshots (a scene: sky, sun,
// hills) and the wide banner of the home page. PNG bytes; deterministic, drawn once per process.
// Thread-safe.

#include <cstdint>
#include <string>

#include "catalogue.h"

namespace qx::portal {

inline constexpr std::uint32_t kIconSide = 57;
inline constexpr std::uint32_t kScreenshotWidth = 180, kScreenshotHeight = 320;
inline constexpr std::uint32_t kBannerWidth = 656, kBannerHeight = 240;
inline constexpr int kScreenshots = 3;

std::string iconPng(const Game& game);
// Screenshot `index` (1 to kScreenshots) of the game.
std::string screenshotPng(const Game& game, int index);
std::string bannerPng(const Game& game);

}  // namespace qx::portal
