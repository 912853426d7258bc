/*
 * Moves the X server's pointer and presses its first button through the XTEST extension, aimed at
 * points of one widget. A capture-phase legacy controller on the widget's native window counts
 * presses and releases and keeps the last motion's x. Each injected event is waited for through
 * RunUntil before the next is sent. A drag is one move, a press, `steps` moves and a release, and
 * it stops with false at the first event the window does not see in time.
 */
#include "gui/xtest_pointer.h"

#include <X11/extensions/XTest.h>
#include <gdk/x11/gdkx.h>

#include <cmath>

namespace qx::test {
namespace {

Display* xDisplay(void* display) { return static_cast<Display*>(display); }

// Counts the events without consuming them: returning GDK_EVENT_PROPAGATE lets the carousel's own
// gestures still get every press, motion and release.
gboolean record(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  auto& seen = *static_cast<XTestPointer::Seen*>(data);
  double x = 0, y = 0;
  switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
      ++seen.presses;
      break;
    case GDK_BUTTON_RELEASE:
      ++seen.releases;
      break;
    case GDK_MOTION_NOTIFY:
      // The position is relative to the native's surface, the same space as `sx` in moveTo, so the
      // two can be compared directly.
      if (gdk_event_get_position(event, &x, &y)) seen.lastX = x;
      break;
    default:
      break;
  }
  return GDK_EVENT_PROPAGATE;
}

}  // namespace

XTestPointer::XTestPointer(GtkWidget* widget, RunUntil runUntil)
    : widget_(widget), runUntil_(std::move(runUntil)) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  GtkNative* native = gtk_widget_get_native(widget);
  if (!GDK_IS_X11_DISPLAY(display) || !native) return;
  Display* x = gdk_x11_display_get_xdisplay(display);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(x, &event, &error, &major, &minor)) return;
  display_ = x;
  xid_ = gdk_x11_surface_get_xid(gtk_native_get_surface(native));
  recorder_ = gtk_event_controller_legacy_new();
  // The capture phase runs on the window before any child, so a gesture that claims the sequence
  // cannot hide the events from the count.
  gtk_event_controller_set_propagation_phase(recorder_, GTK_PHASE_CAPTURE);
  g_signal_connect(recorder_, "event", G_CALLBACK(record), &seen_);
  // The extra reference keeps the window alive until the destructor removes the recorder from it.
  window_ = GTK_WIDGET(g_object_ref(native));
  gtk_widget_add_controller(window_, recorder_);
}

XTestPointer::~XTestPointer() {
  // When the constructor returned early, nothing was attached and nothing is held.
  if (!window_) return;
  gtk_widget_remove_controller(window_, recorder_);
  g_object_unref(window_);
}

void XTestPointer::placeWindow(int x, int y) {
  XMoveWindow(xDisplay(display_), xid_, x, y);
  XSync(xDisplay(display_), False);
}

bool XTestPointer::drag(double x, double y, double dx, int steps) {
  if (!moveTo(x, y) || !button(true)) return false;
  for (int i = 1; i <= steps; ++i)
    if (!moveTo(x + dx * i / steps, y)) return false;
  return button(false);
}

// To the widget's point, in the window's surface and then on the screen.
bool XTestPointer::moveTo(double x, double y) {
  GtkNative* native = gtk_widget_get_native(widget_);
  graphene_point_t point = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y)), in;
  if (!gtk_widget_compute_point(widget_, GTK_WIDGET(native), &point, &in)) return false;
  double surfaceX = 0, surfaceY = 0;
  gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
  const int sx = static_cast<int>(std::lround(in.x + surfaceX));
  const int sy = static_cast<int>(std::lround(in.y + surfaceY));
  Display* display = xDisplay(display_);
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, xid_, DefaultRootWindow(display), sx, sy, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XFlush(display);
  // Only x is checked. A move to an x equal to the last one seen returns at once, before its event
  // arrives.
  return runUntil_([&] { return std::abs(seen_.lastX - sx) < 1; });
}

bool XTestPointer::button(bool press) {
  // The counter is read before the event is sent, so only an event that arrives after this call
  // can satisfy the wait.
  const int before = press ? seen_.presses : seen_.releases;
  XTestFakeButtonEvent(xDisplay(display_), 1, press, CurrentTime);
  XFlush(xDisplay(display_));
  return runUntil_([&] { return (press ? seen_.presses : seen_.releases) > before; });
}

}  // namespace qx::test
