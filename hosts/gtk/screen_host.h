#pragma once
// What the main window offers the screens it shows: its navigation stack and its window. Screens
// open pages through QXBrowser and tell the user through the platform's Notices.
//
// Main thread.

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace qx::gtk_host {

// The phone-sized window the screens are shown in, in logical pixels (it can be resized).
inline constexpr int kPhoneWidth = 360;
inline constexpr int kPhoneHeight = 640;

class ScreenHost {
 public:
  virtual ~ScreenHost() = default;
  // Pushes a page over the current one, under a header bar with the title and a back button. The
  // stack holds a reference to the page until it is popped; then onPopped runs (it may be empty).
  virtual void pushPage(GtkWidget* page, const std::string& title,
                        std::function<void()> onPopped) = 0;
  // Pops the page on top; nothing on the main tabs.
  virtual void popPage() = 0;
  virtual GtkWindow* window() const = 0;
};

}  // namespace qx::gtk_host
