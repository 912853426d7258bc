/*
 * Renders a window to a PNG file. It snapshots the window's paintable into a render node at the
 * widget's current size, the window's own renderer turns that node into a texture, and the texture
 * is saved. The paintable, node and texture are all released before returning.
 */
#include "hosts/gtk/window_png.h"

namespace qx::gtk_host {

bool writeWindowPng(GtkWidget* window, const std::string& path, std::string& error) {
  int width = gtk_widget_get_width(window);
  int height = gtk_widget_get_height(window);
  GdkPaintable* paintable = gtk_widget_paintable_new(window);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  g_object_unref(paintable);
  if (!node) {
    error = "the window drew nothing";
    return false;
  }
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
  graphene_rect_t bounds =
      GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
  gsk_render_node_unref(node);
  // A null texture counts as a failure, so nothing is saved and the same message is reported.
  bool saved = texture && gdk_texture_save_to_png(texture, path.c_str());
  if (texture) g_object_unref(texture);
  if (!saved) error = "cannot write " + path;
  return saved;
}

}  // namespace qx::gtk_host
