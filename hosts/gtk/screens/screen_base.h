#pragma once
// What every native screen shares: its root widget, held for the screen's life, and the way its
// widgets and queued work call back into it. Callbacks reach the screen only while it lives: the
// main window may keep the widget a little longer than the screen (a pop animation, a container
// that drops its children later).
//
// Main thread.

#include <adwaita.h>

#include <functional>
#include <memory>

#include "hosts/gtk/native_screens.h"

namespace qx::gtk_host {

class ScreenBase : public NativeScreen {
 public:
  ~ScreenBase() override;
  GtkWidget* widget() override { return root_; }

 protected:
  // Takes a reference on the root (floating references are sunk).
  void setRoot(GtkWidget* root);
  // Runs `action` on each emission of the signal while this screen lives. The signal's own
  // arguments are not passed on.
  void on(gpointer instance, const char* signal, std::function<void()> action);
  // Wraps `action` so that it does nothing once this screen has gone.
  std::function<void()> guarded(std::function<void()> action) const;
  std::weak_ptr<int> life() const { return life_; }

 private:
  GtkWidget* root_ = nullptr;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// Connects `action` to the signal for as long as the instance lives; the signal's own arguments
// are not passed on. Signals that expect a return value are not supported.
void connectAction(gpointer instance, const char* signal, std::function<void()> action);
// The same, doing nothing once `life` has gone.
void connectWhile(std::weak_ptr<int> life, gpointer instance, const char* signal,
                  std::function<void()> action);

}  // namespace qx::gtk_host
