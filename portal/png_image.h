#pragma once
// Small valid PNG images (one colour with a diagonal stripe) for icons, artwork and splash screens.

#include <cstdint>
#include <string>
#include <vector>

namespace qx::portal {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// A truecolour PNG of the given size; deterministic for the same arguments.
std::string makePng(std::uint32_t width, std::uint32_t height, Rgb colour);
// A truecolour PNG of the pixels, row by row, `width` * `height` of them.
std::string encodePng(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& pixels);

// A colour derived from a text, so each game's icon differs but stays the same across runs.
Rgb colourFor(const std::string& text);

}  // namespace qx::portal
