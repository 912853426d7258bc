#pragma once
// A row of tab buttons, each an icon and a title, with one selected and an optional badge text.
// A tap reports the tab's index; whether the tap selects it is the owner's decision (a tab may
// act without ever being selected), so the bar changes its selection only through select().
//
// Main thread.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace qx::gtk_host {

class TabBar {
 public:
  struct Tab {
    std::string title;
    std::string icon;     // a symbolic icon name
    bool badged = false;  // keeps room for a badge
  };
  // Icons above titles share the row equally (a bottom bar); icons beside titles take what their
  // titles need (a header bar).
  enum class Layout { IconAboveTitle, IconBesideTitle };

  TabBar(const std::vector<Tab>& tabs, Layout layout, std::function<void(int index)> tapped);
  ~TabBar();
  TabBar(const TabBar&) = delete;
  TabBar& operator=(const TabBar&) = delete;

  // Owned by the bar; the caller adds it to its container.
  GtkWidget* widget() const { return box_; }
  GtkWidget* button(int index) const { return buttons_[index].button; }

  int selected() const { return selected_; }
  void select(int index);
  // "" hides the badge.
  void setBadge(int index, const std::string& text);
  std::string badge(int index) const;

 private:
  struct Button {
    GtkWidget* button;
    GtkWidget* badge;
  };
  static void onClicked(GtkButton* button, gpointer self);

  GtkWidget* box_;
  std::vector<Button> buttons_;
  std::function<void(int)> tapped_;
  int selected_ = -1;
};

}  // namespace qx::gtk_host
