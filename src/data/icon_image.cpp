/*
 * Shapes game icons to the display size: iconImage sets the side and rounds the corners. The
 * bundle placeholder and fetched images both pass through it, and fetched ones are stored back
 * shaped.
 */
#include "data/icon_image.h"

#include "platform/platform.h"

namespace qx {

Image iconImage(Image image) {
  image.width = kIconSide;
  image.height = kIconSide;
  return roundedImage(std::move(image), kIconCornerRadius);
}

std::optional<Image> placeholderIcon() {
  auto image = platform().images->load(platform().bundleDir / "default_icon.png");
  if (!image) return std::nullopt;
  return iconImage(std::move(*image));
}

void fetchIcon(const std::string& url, std::function<void(std::optional<CachedImage>)> completion) {
  QXImageCache::sharedInstance().imageFromURL(
      url, [url, completion = std::move(completion)](std::optional<CachedImage> fetched) {
        // Shaping an already shaped image changes nothing, so only unshaped hits are rewritten
        // into memory.
        if (fetched && fetched->image != iconImage(fetched->image)) {
          fetched->image = iconImage(fetched->image);
          QXImageCache::sharedInstance().cacheImage(*fetched, url);
        }
        completion(std::move(fetched));
      });
}

}  // namespace qx
