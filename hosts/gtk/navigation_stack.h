#pragma once
// The main window's navigation stack: a root widget and the screens pushed over it, each under a
// header bar with a back button and its title, sliding in from the right and out to the right.
// A screen's page owns what the screen is made of (browsers, the detail bar, a native screen).
//
// Main thread.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/gtk/game_detail_bar.h"
#include "hosts/gtk/local_browser.h"
#include "hosts/gtk/native_screens.h"
#include "hosts/gtk/web_browser_page.h"

namespace qx::gtk_host {

// A header bar for a phone-sized window: room for the close button only.
GtkWidget* phoneHeaderBar();

struct StackPage {
  enum class Kind { Native, LocalBrowser, WebBrowser };
  Kind kind = Kind::Native;
  int type = 0;  // of a local browser
  std::string title;
  std::function<void()> onPopped;
  std::unique_ptr<LocalBrowser> local;
  std::unique_ptr<WebBrowserPage> web;
  std::unique_ptr<GameDetailBar> bar;
  std::unique_ptr<NativeScreen> screen;

  void setTitle(const std::string& text);

 private:
  friend class NavigationStack;
  GtkWidget* container_ = nullptr;  // a child of the stack's widget
  GtkWidget* title_ = nullptr;
};

class NavigationStack {
 public:
  // back runs when a page's back button is pressed.
  NavigationStack(GtkWidget* root, std::function<void()> back);
  ~NavigationStack();
  NavigationStack(const NavigationStack&) = delete;
  NavigationStack& operator=(const NavigationStack&) = delete;

  // Owned by the stack.
  GtkWidget* widget() const { return stack_; }
  // Shows the page with its content over the top one.
  StackPage& push(std::unique_ptr<StackPage> page, GtkWidget* content);
  // Takes the top page off and shows the one below; its widgets leave once the slide has ended.
  // Nothing when only the root shows.
  std::unique_ptr<StackPage> pop();
  StackPage* top() const { return pages_.empty() ? nullptr : pages_.back().get(); }
  const std::vector<std::unique_ptr<StackPage>>& pages() const { return pages_; }
  bool sliding() const { return gtk_stack_get_transition_running(GTK_STACK(stack_)); }

 private:
  static void onBack(GtkButton*, gpointer self);
  static void onSlide(GObject*, GParamSpec*, gpointer self);

  GtkWidget* stack_;
  GtkWidget* root_;
  std::function<void()> back_;
  std::vector<std::unique_ptr<StackPage>> pages_;
  std::vector<GtkWidget*> leaving_;
};

}  // namespace qx::gtk_host
