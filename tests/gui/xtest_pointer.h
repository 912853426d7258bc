#pragma once
// The X server's own pointer, moved and pressed through its test extension, so that a drag
// reaches the widgets as a user's does (through the toolkit's gestures and grabs). A recorder on
// the window tells when each event has arrived, so a test runs the loop until then, not for a
// while.

#include <gtk/gtk.h>

#include <functional>

namespace qx::test {

class XTestPointer {
 public:
  // Runs the main context until the condition holds or its time bound passes; false then.
  using RunUntil = std::function<bool(const std::function<bool()>&)>;

  // Over the window that shows `widget`; available() is false off X11 or without the extension.
  XTestPointer(GtkWidget* widget, RunUntil runUntil);
  ~XTestPointer();
  XTestPointer(const XTestPointer&) = delete;
  XTestPointer& operator=(const XTestPointer&) = delete;

  bool available() const { return display_ != nullptr; }
  // Moves the window to that place on the screen (Xvfb has no window manager to place it).
  void placeWindow(int x, int y);
  // Presses at the widget's point, moves by `dx` in `steps` motions, and lets go; true once the
  // window has seen the release.
  bool drag(double x, double y, double dx, int steps = 6);

  // What the window has seen of the pointer.
  struct Seen {
    int presses = 0, releases = 0;
    double lastX = 0;
  };

 private:
  bool moveTo(double x, double y);
  bool button(bool press);

  GtkWidget* widget_;
  RunUntil runUntil_;
  void* display_ = nullptr;  // Display*
  unsigned long xid_ = 0;
  GtkWidget* window_ = nullptr;  // a reference, while the recorder is on it
  GtkEventController* recorder_ = nullptr;
  Seen seen_;
};

}  // namespace qx::test
