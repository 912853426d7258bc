/*
 * Builds the segment bar as a centre box: a left button, a linked group of toggle buttons and a
 * right button. All toggles join the first toggle's group, so exactly one is active. A toggle
 * reports chosen(index) only when it becomes active and quiet_ is false, and select raises quiet_
 * around its own change. footBar and revealFootBar build and show a bottom action bar of buttons.
 */
#include "hosts/gtk/screens/segment_bar.h"

#include "hosts/gtk/screens/screen_base.h"
#include "hosts/gtk/screens/widgets.h"

namespace qx::gtk_host {
namespace {

void setTitle(GtkWidget* button, const std::string& title) {
  gtk_button_set_label(GTK_BUTTON(button), title.c_str());
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 title.c_str(), -1);
}

}  // namespace

SegmentBar::SegmentBar(const std::vector<std::string>& titles, Actions actions,
                       std::weak_ptr<int> life)
    : bar_(gtk_center_box_new()), left_(textButton("", "flat")), right_(textButton("", "flat")) {
  gtk_widget_add_css_class(bar_, "segment-bar");
  GtkWidget* linked = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_add_css_class(linked, "linked");
  for (std::size_t i = 0; i < titles.size(); ++i) {
    GtkWidget* segment = gtk_toggle_button_new_with_label(titles[i].c_str());
    // The first segment leads the group, and every later segment joins it, which makes the toggles
    // exclusive.
    if (!segments_.empty())
      gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(segment), GTK_TOGGLE_BUTTON(segments_[0]));
    gtk_box_append(GTK_BOX(linked), segment);
    segments_.push_back(segment);
    connectWhile(
        life, segment, "toggled",
        [segment, quiet = quiet_, chosen = actions.chosen, index = static_cast<int>(i)] {
          // toggled fires both on the button switched off and on the one switched on. Moving from
          // 0 to 2 fires for 0, which is inactive and ignored, then for 2, which reports
          // chosen(2).
          if (!*quiet && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(segment)) && chosen)
            chosen(index);
        });
  }
  // The initial selection is quiet, so building the bar reports nothing.
  if (!segments_.empty()) select(0);
  // Both side buttons stay hidden until showEditButtons or showRight sets them.
  gtk_widget_set_visible(left_, FALSE);
  gtk_widget_set_visible(right_, FALSE);
  if (actions.left) connectWhile(life, left_, "clicked", actions.left);
  if (actions.right) connectWhile(life, right_, "clicked", actions.right);
  gtk_center_box_set_start_widget(GTK_CENTER_BOX(bar_), left_);
  gtk_center_box_set_center_widget(GTK_CENTER_BOX(bar_), linked);
  gtk_center_box_set_end_widget(GTK_CENTER_BOX(bar_), right_);
  gtk_widget_set_margin_top(bar_, 4);
  gtk_widget_set_margin_bottom(bar_, 4);
  gtk_widget_set_margin_start(bar_, 4);
  gtk_widget_set_margin_end(bar_, 4);
}

void SegmentBar::select(int segment) {
  // An index outside the segments is ignored, and that includes any index when there are no
  // segments.
  if (segment < 0 || static_cast<std::size_t>(segment) >= segments_.size()) return;
  *quiet_ = true;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(segments_[segment]), TRUE);
  *quiet_ = false;
}

void SegmentBar::showEditButtons(const EditBarButtons& buttons) {
  setTitle(left_, buttons.selectAllTitle());
  gtk_widget_set_visible(left_, buttons.selectAllShown);
  setTitle(right_, buttons.editTitle());
  gtk_widget_set_visible(right_, buttons.editShown);
}

void SegmentBar::showRight(const std::string& title, bool shown) {
  setTitle(right_, title);
  gtk_widget_set_visible(right_, shown);
}

GtkWidget* footBar(const std::vector<GtkWidget*>& buttons) {
  GtkWidget* bar = gtk_action_bar_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_box_set_homogeneous(GTK_BOX(box), TRUE);
  for (GtkWidget* button : buttons) gtk_box_append(GTK_BOX(box), button);
  gtk_action_bar_set_center_widget(GTK_ACTION_BAR(bar), box);
  // The foot bar starts hidden; revealFootBar shows it.
  gtk_action_bar_set_revealed(GTK_ACTION_BAR(bar), FALSE);
  return bar;
}

void revealFootBar(GtkWidget* bar, bool revealed, bool enabled) {
  gtk_action_bar_set_revealed(GTK_ACTION_BAR(bar), revealed);
  // Sensitivity is set on the box, so all of the bar's buttons are enabled or disabled together.
  gtk_widget_set_sensitive(gtk_action_bar_get_center_widget(GTK_ACTION_BAR(bar)), enabled);
}

}  // namespace qx::gtk_host
