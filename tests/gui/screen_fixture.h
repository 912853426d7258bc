#pragma once
// A native screen in a plain phone-sized window over the GUI fixture's platform and portal: a
// navigation host that records what the screen asks of it, the widget-tree queries the tests
// tap and read through, games installed from the portal, and screenshots.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/app_browser_engine.h"
#include "apps/app_mgr_core.h"
#include "gui/gui_fixture.h"
#include "hosts/gtk/native_screens.h"
#include "hosts/gtk/screen_host.h"

namespace qx::test {

// The main window's part, as the screens see it.
class RecordingHost final : public gtk_host::ScreenHost {
 public:
  void pushPage(GtkWidget*, const std::string& title, std::function<void()>) override {
    pushed.push_back(title);
  }
  void popPage() override { ++pops; }
  GtkWindow* window() const override { return window_; }
  GtkWindow* window_ = nullptr;
  std::vector<std::string> pushed;
  int pops = 0;
};

class ScreenTest : public GuiTest {
 protected:
  ~ScreenTest() override {
    if (screenWindow_) gtk_window_destroy(GTK_WINDOW(screenWindow_));
  }

  // Shows the screen's widget alone in a 360x640 window.
  void show(gtk_host::NativeScreen& screen) {
    screenWindow_ = adw_window_new();
    gtk_window_set_default_size(GTK_WINDOW(screenWindow_), gtk_host::kPhoneWidth,
                                gtk_host::kPhoneHeight);
    adw_window_set_content(ADW_WINDOW(screenWindow_), screen.widget());
    host_.window_ = GTK_WINDOW(screenWindow_);
    gtk_window_present(GTK_WINDOW(screenWindow_));
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(screen.widget()); }));
  }

  void screenshot(const std::string& name, GtkWidget* window = nullptr) {
    keepScreenshot(window ? window : screenWindow_, name);
  }

  // The first widget under root, depth first, for which the test holds.
  static GtkWidget* find(GtkWidget* root, const std::function<bool(GtkWidget*)>& test) {
    if (test(root)) return root;
    for (GtkWidget* child = gtk_widget_get_first_child(root); child;
         child = gtk_widget_get_next_sibling(child))
      if (GtkWidget* found = find(child, test)) return found;
    return nullptr;
  }
  // A label showing exactly that text, on screen now.
  static GtkWidget* shownLabel(GtkWidget* root, const std::string& text) {
    return find(root, [&](GtkWidget* w) {
      return GTK_IS_LABEL(w) && gtk_widget_get_mapped(w) &&
             text == gtk_label_get_text(GTK_LABEL(w));
    });
  }
  // The button or row on screen whose own label, or accessible label, is that text.
  static GtkWidget* tappable(GtkWidget* root, const std::string& text) {
    GtkWidget* label = shownLabel(root, text);
    for (GtkWidget* w = label; w; w = gtk_widget_get_parent(w))
      if (GTK_IS_BUTTON(w) || GTK_IS_LIST_BOX_ROW(w)) return w;
    return nullptr;
  }
  // Taps it as the user would, once it shows and works: buttons are clicked, rows activated.
  bool tap(GtkWidget* root, const std::string& text) {
    GtkWidget* target = nullptr;
    if (!runUntil(
            [&] {
              target = tappable(root, text);
              return target && gtk_widget_is_sensitive(target);
            },
            std::chrono::seconds(5)))
      return false;
    g_signal_emit_by_name(target, GTK_IS_BUTTON(target) ? "clicked" : "activate");
    return true;
  }

  // Installs the portal's package of that version on the device and waits for the registry
  // (and its classification) to know it.
  void installGame(const std::string& identifier, const std::string& version) {
    auto package = portal_->packageFile(identifier, version);
    ASSERT_TRUE(package) << identifier;
    ASSERT_EQ(device().install(package->string()), 0) << identifier;
    auto& registry = QXAppMgrCore::appBrowserEngine();
    registry.reloadAllAppsAsyn();
    ASSERT_TRUE(runUntil([&] { return registry.isInstalled(identifier) && !registry.isLoading(); }))
        << identifier;
  }

  RecordingHost host_;
  GtkWidget* screenWindow_ = nullptr;
};

}  // namespace qx::test
