#pragma once
// Game icons as the screens show them: 48x48 with a corner radius of 10, and the bundle's
// "default_icon" in that shape while the real one is missing. The size is the one the display
// draws at; the file is scaled and clipped by the display host. Main queue (the image cache's).

#include <functional>
#include <optional>
#include <string>

#include "data/image_cache.h"

namespace qx {

inline constexpr std::uint32_t kIconSide = 48;
inline constexpr double kIconCornerRadius = 10;

// The image shaped as an icon.
Image iconImage(Image image);
// The bundle's "default_icon" as an icon; nothing when the bundle lacks it.
std::optional<Image> placeholderIcon();
// Fetches through the shared cache and keeps the shaped icon in its memory, so every later hit
// is an icon already.
void fetchIcon(const std::string& url, std::function<void(std::optional<CachedImage>)> completion);

}  // namespace qx
