/*
 * Builds a row of flat tab buttons, each an icon, a title and a hidden badge label overlaid at its
 * top right. Every button reports clicks to one static handler, which finds the button's index and
 * passes it to the owner's callback without selecting the tab. select() moves the selected CSS
 * class and the accessible selected state from the previous tab to the new one. setBadge and
 * badge() read and write the badge label, using visibility to mean that a badge is present. The
 * bar keeps its own reference to the box until it is destroyed.
 */
#include "hosts/gtk/tab_bar.h"

#include <algorithm>

#include "hosts/gtk/style_sheet.h"

namespace qx::gtk_host {
namespace {

constexpr const char* kSelectedClass = "selected-tab";

// The look of a selected tab and of a badge.
constexpr const char* kTabStyle =
    ".tab-button { padding: 2px 4px; border-radius: 0; }"
    ".tab-button.selected-tab { color: @accent_color;"
    "  box-shadow: inset 0 -2px @accent_color; }"
    ".tab-badge { background: @error_bg_color; color: white;"
    "  border-radius: 8px; min-width: 16px; min-height: 16px;"
    "  font-size: 10px; font-weight: bold; padding: 0 2px; }";

}  // namespace

TabBar::TabBar(const std::vector<Tab>& tabs, Layout layout, std::function<void(int)> tapped)
    : box_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)), tapped_(std::move(tapped)) {
  addStyleSheet(kTabStyle);
  // Sinks the floating reference so the bar owns the box whether or not a container holds it; the
  // destructor drops that reference.
  g_object_ref_sink(box_);
  // Tabs share the width equally only in the icon-above-title layout.
  gtk_box_set_homogeneous(GTK_BOX(box_), layout == Layout::IconAboveTitle);
  // If any tab is badged, every tab gets the top margin, so all titles stay on one line.
  const bool anyBadged =
      std::any_of(tabs.begin(), tabs.end(), [](const Tab& tab) { return tab.badged; });
  for (const auto& tab : tabs) {
    GtkWidget* content = gtk_box_new(
        layout == Layout::IconAboveTitle ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL,
        layout == Layout::IconAboveTitle ? 0 : 4);
    gtk_widget_set_halign(content, GTK_ALIGN_CENTER);
    // Room at the top right for a badge, so it never covers the title; the titles stay in line.
    if (anyBadged) gtk_widget_set_margin_top(content, 6);
    // Only a badged tab keeps 12 pixels of room at its end for the badge.
    if (tab.badged) gtk_widget_set_margin_end(content, 12);
    gtk_box_append(GTK_BOX(content), gtk_image_new_from_icon_name(tab.icon.c_str()));
    GtkWidget* title = gtk_label_new(tab.title.c_str());
    if (layout == Layout::IconAboveTitle) gtk_widget_add_css_class(title, "caption");
    gtk_box_append(GTK_BOX(content), title);

    // The badge starts hidden and empty; setBadge gives it text and shows it.
    GtkWidget* badge = gtk_label_new("");
    gtk_widget_add_css_class(badge, "tab-badge");
    gtk_widget_set_halign(badge, GTK_ALIGN_END);
    gtk_widget_set_valign(badge, GTK_ALIGN_START);
    gtk_widget_set_visible(badge, FALSE);
    GtkWidget* overlay = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(overlay), content);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), badge);

    GtkWidget* button = gtk_button_new();
    gtk_button_set_child(GTK_BUTTON(button), overlay);
    gtk_widget_add_css_class(button, "flat");
    gtk_widget_add_css_class(button, "tab-button");
    gtk_widget_set_hexpand(button, TRUE);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   tab.title.c_str(), -1);
    // All buttons share onClicked with the bar as data; the handler finds the index by comparing
    // buttons.
    g_signal_connect(button, "clicked", G_CALLBACK(onClicked), this);
    gtk_box_append(GTK_BOX(box_), button);
    buttons_.push_back({button, badge});
  }
}

TabBar::~TabBar() {
  // Disconnects the handlers that carry this bar, so a click after destruction cannot reach freed
  // memory.
  for (const auto& button : buttons_) g_signal_handlers_disconnect_by_data(button.button, this);
  g_object_unref(box_);
}

void TabBar::onClicked(GtkButton* button, gpointer self) {
  auto* bar = static_cast<TabBar*>(self);
  // Only reports the tapped index; selection changes only when the owner calls select().
  for (std::size_t i = 0; i < bar->buttons_.size(); ++i) {
    if (bar->buttons_[i].button == GTK_WIDGET(button)) bar->tapped_(static_cast<int>(i));
  }
}

void TabBar::select(int index) {
  // selected_ is -1 until the first select(), so the first call has nothing to clear.
  if (selected_ >= 0) {
    gtk_widget_remove_css_class(buttons_[selected_].button, kSelectedClass);
    gtk_accessible_update_state(GTK_ACCESSIBLE(buttons_[selected_].button),
                                GTK_ACCESSIBLE_STATE_SELECTED, FALSE, -1);
  }
  selected_ = index;
  gtk_widget_add_css_class(buttons_[index].button, kSelectedClass);
  gtk_accessible_update_state(GTK_ACCESSIBLE(buttons_[index].button), GTK_ACCESSIBLE_STATE_SELECTED,
                              TRUE, -1);
}

void TabBar::setBadge(int index, const std::string& text) {
  GtkWidget* badge = buttons_[index].badge;
  gtk_label_set_text(GTK_LABEL(badge), text.c_str());
  // Empty text hides the badge; any other text shows it.
  gtk_widget_set_visible(badge, !text.empty());
}

std::string TabBar::badge(int index) const {
  GtkWidget* badge = buttons_[index].badge;
  // A hidden badge reads as "", whatever text its label still holds.
  return gtk_widget_get_visible(badge) ? gtk_label_get_text(GTK_LABEL(badge)) : "";
}

}  // namespace qx::gtk_host
