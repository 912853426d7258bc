// Game icons as the native screens draw them: the placeholder at once, then the portal's icon,
// both 48x48 with rounded corners.

#include "hosts/gtk/icon_texture.h"

#include <vector>

#include "gui/gui_fixture.h"

namespace qx::test {
namespace {

struct Pixels {
  int width = 0, height = 0;
  std::vector<guchar> rgba;  // premultiplied B, G, R, A
  guchar alpha(int x, int y) const { return rgba[(y * width + x) * 4 + 3]; }
};

Pixels pixelsOf(GdkPaintable* paintable) {
  Pixels pixels;
  if (!GDK_IS_TEXTURE(paintable)) return pixels;
  GdkTexture* texture = GDK_TEXTURE(paintable);
  pixels.width = gdk_texture_get_width(texture);
  pixels.height = gdk_texture_get_height(texture);
  pixels.rgba.resize(pixels.width * pixels.height * 4);
  gdk_texture_download(texture, pixels.rgba.data(), pixels.width * 4);
  return pixels;
}

using IconTextureTest = GuiTest;

TEST_F(IconTextureTest, ThePlaceholderAtOnceThenTheIconBothRoundedAt48) {
  GtkWidget* picture = g_object_ref_sink(gtk_picture_new());
  gtk_host::showIcon(GTK_PICTURE(picture), portal_.baseUrl() + "/files/icons/1001.png");
  const Pixels placeholder = pixelsOf(gtk_picture_get_paintable(GTK_PICTURE(picture)));

  ASSERT_TRUE(runUntil([&] {
    return pixelsOf(gtk_picture_get_paintable(GTK_PICTURE(picture))).rgba != placeholder.rgba;
  }));
  const Pixels icon = pixelsOf(gtk_picture_get_paintable(GTK_PICTURE(picture)));
  for (const Pixels* shown : {&placeholder, &icon}) {
    ASSERT_EQ(shown->width, 48);
    ASSERT_EQ(shown->height, 48);
    // Corners cut with a radius of 10: clear at the corner, opaque a radius in, and along edges.
    for (auto [x, y] : {std::pair{0, 0}, {47, 0}, {0, 47}, {47, 47}, {1, 2}})
      EXPECT_EQ(shown->alpha(x, y), 0) << x << "," << y;
    for (auto [x, y] : {std::pair{10, 10}, {24, 0}, {0, 24}, {47, 24}, {24, 24}})
      EXPECT_EQ(shown->alpha(x, y), 255) << x << "," << y;
  }
  EXPECT_EQ(portal_->inbox().count("/files/icons/1001.png"), 1u);
  g_object_unref(picture);
}

}  // namespace
}  // namespace qx::test
