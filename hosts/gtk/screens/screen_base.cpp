/*
 * Connects signals to heap-held std::function actions, which GLib frees through freeAction when
 * the handler goes, and guards them with the screen's life_ token, so a signal or queued task that
 * arrives after the screen is destroyed does nothing. The root widget is held by a sunk reference
 * until the destructor drops it.
 */
#include "hosts/gtk/screens/screen_base.h"

namespace qx::gtk_host {
namespace {

using Action = std::function<void()>;

// Connected swapped, so the closure's data comes first and the signal's arguments are ignored.
void runAction(gpointer data) { (*static_cast<Action*>(data))(); }

// This is the closure's destroy notify, so each Action allocated in connectAction is deleted
// exactly once.
void freeAction(gpointer data, GClosure*) { delete static_cast<Action*>(data); }

}  // namespace

void connectAction(gpointer instance, const char* signal, std::function<void()> action) {
  g_signal_connect_data(instance, signal, G_CALLBACK(runAction), new Action(std::move(action)),
                        freeAction, G_CONNECT_SWAPPED);
}

void connectWhile(std::weak_ptr<int> life, gpointer instance, const char* signal,
                  std::function<void()> action) {
  connectAction(instance, signal, [life = std::move(life), action = std::move(action)] {
    // lock fails once the screen's life_ has been destroyed, so the action is skipped.
    if (life.lock()) action();
  });
}

ScreenBase::~ScreenBase() {
  if (root_) g_object_unref(root_);
}

// Sinking the floating reference keeps the root alive even after a container drops it.
void ScreenBase::setRoot(GtkWidget* root) { root_ = GTK_WIDGET(g_object_ref_sink(root)); }

std::function<void()> ScreenBase::guarded(std::function<void()> action) const {
  return [life = life(), action = std::move(action)] {
    if (life.lock()) action();
  };
}

void ScreenBase::on(gpointer instance, const char* signal, std::function<void()> action) {
  connectWhile(life(), instance, signal, std::move(action));
}

}  // namespace qx::gtk_host
