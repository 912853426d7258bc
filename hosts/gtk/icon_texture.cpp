/*
 * Decodes an image file through gdk-pixbuf into a GdkTexture and adds an alpha channel. When the
 * image has a corner radius, each pixel's alpha is scaled by how much of that pixel lies inside
 * the rounded rectangle. showImage puts such a texture on a GtkPicture. showIcon shows the
 * placeholder first and swaps in the fetched icon later, but only if a weak reference still finds
 * the picture.
 */
#include "hosts/gtk/icon_texture.h"

#include <algorithm>
#include <cmath>

#include "data/icon_image.h"

namespace qx::gtk_host {
namespace {

// How much of the pixel at (x, y) lies inside the rounded rectangle, from 0 to 1.
double coverage(int x, int y, int width, int height, double radius) {
  // Works from pixel centres. Clamping a centre into the rectangle inset by radius finds its
  // nearest corner-circle centre, so outside is the distance past the arc. With radius 10, pixel
  // (0,0) has its centre at (0.5,0.5), 13.4 from (10,10), so outside is 3.4 and coverage 0.
  // Interior pixels get 1.
  const double px = x + 0.5, py = y + 0.5;
  const double cx = std::clamp(px, radius, width - radius);
  const double cy = std::clamp(py, radius, height - radius);
  const double outside = std::hypot(px - cx, py - cy) - radius;
  return std::clamp(0.5 - outside, 0.0, 1.0);
}

void roundCorners(GdkPixbuf* pixbuf, double radius) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  // Capping the radius at half the shorter side keeps each clamp's lower bound at or below its
  // upper bound.
  radius = std::min({radius, width / 2.0, height / 2.0});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Alpha is the fourth byte of each RGBA pixel. Rows are stride bytes apart, which may be
      // more than width*4.
      guchar& alpha = pixels[y * stride + x * 4 + 3];
      alpha = static_cast<guchar>(std::lround(alpha * coverage(x, y, width, height, radius)));
    }
}

}  // namespace

GdkTexture* imageTexture(const Image& image) {
  // A zero size becomes -1, which gdk-pixbuf reads as keeping the file's own size on that side.
  const int width = image.width ? static_cast<int>(image.width) : -1;
  const int height = image.height ? static_cast<int>(image.height) : -1;
  GdkPixbuf* decoded =
      gdk_pixbuf_new_from_file_at_scale(image.path.c_str(), width, height, FALSE, nullptr);
  if (!decoded) return nullptr;
  // The copy with alpha guarantees four bytes per pixel for roundCorners, and the decoded pixbuf
  // is released.
  GdkPixbuf* shaped = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
  g_object_unref(decoded);
  if (image.cornerRadius > 0) roundCorners(shaped, image.cornerRadius);
  GdkTexture* texture = gdk_texture_new_for_pixbuf(shaped);
  g_object_unref(shaped);
  return texture;
}

void showImage(GtkPicture* picture, const Image& image) {
  if (GdkTexture* texture = imageTexture(image)) {
    gtk_picture_set_paintable(picture, GDK_PAINTABLE(texture));
    g_object_unref(texture);
  }
}

void showIcon(GtkPicture* picture, const std::string& url) {
  if (auto placeholder = placeholderIcon()) showImage(picture, *placeholder);
  auto* weak = new GWeakRef;
  g_weak_ref_init(weak, picture);
  fetchIcon(url, [weak](std::optional<CachedImage> icon) {
    if (auto* alive = static_cast<GtkPicture*>(g_weak_ref_get(weak))) {
      if (icon) showImage(alive, icon->image);
      g_object_unref(alive);
    }
    g_weak_ref_clear(weak);
    delete weak;
  });
}

}  // namespace qx::gtk_host
