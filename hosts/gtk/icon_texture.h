#pragma once
// Pictures of the image cache as GTK draws them: the file decoded and scaled by gdk-pixbuf to the
// image's pixel size, its corners cut to the image's radius (antialiased), as a GdkTexture. Game
// icons show the bundle's placeholder until the real one has come.
//
// Main thread.

#include <gtk/gtk.h>

#include <string>

#include "platform/images.h"

namespace qx::gtk_host {

// A new texture (the caller owns it), or nullptr when the file does not decode.
GdkTexture* imageTexture(const Image& image);

// Shows the image in the picture; a file that does not decode leaves the picture as it was.
void showImage(GtkPicture* picture, const Image& image);

// Shows the placeholder icon in the picture at once, then the game icon at `url` once the image
// cache has it (48x48, radius 10). A picture gone by then is left alone.
void showIcon(GtkPicture* picture, const std::string& url);

}  // namespace qx::gtk_host
