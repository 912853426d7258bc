/*
 * Builds the small widgets the native screens share: icon pictures, plain labels, buttons with
 * accessible names, empty states, boxed scrolled lists and list rows. listPage puts a scrolled
 * list and its empty state in one box, and ListPage::reset clears the list and shows exactly one
 * of the two. Screens call reset before appending rows, so a render always starts from an empty
 * list. The screens' CSS classes used here are defined in kScreenStyle and installed through
 * addStyleSheet.
 */
#include "hosts/gtk/screens/widgets.h"

#include "data/icon_image.h"
#include "hosts/gtk/icon_texture.h"
#include "hosts/gtk/screens/segment_bar.h"
#include "hosts/gtk/style_sheet.h"

namespace qx::gtk_host {
namespace {

// The icon side as whole pixels, used for the picture's size request.
constexpr int kIconPixels = static_cast<int>(kIconSide);

}  // namespace

GtkWidget* iconPicture(const std::optional<Image>& image) {
  GtkWidget* picture = gtk_picture_new();
  gtk_widget_set_size_request(picture, kIconPixels, kIconPixels);
  gtk_picture_set_can_shrink(GTK_PICTURE(picture), TRUE);
  gtk_widget_set_valign(picture, GTK_ALIGN_CENTER);
  gtk_widget_set_halign(picture, GTK_ALIGN_CENTER);
  gtk_widget_set_overflow(picture, GTK_OVERFLOW_HIDDEN);
  gtk_widget_add_css_class(picture, "game-icon");
  // Uses the given image, or else the placeholder. If the placeholder is also empty, the picture
  // stays blank.
  if (auto shown = image ? image : placeholderIcon()) showImage(GTK_PICTURE(picture), *shown);
  return picture;
}

GtkWidget* iconFromUrl(const std::string& url) {
  GtkWidget* picture = iconPicture(std::nullopt);
  // An empty URL leaves the placeholder in place; otherwise showIcon replaces it once the icon is
  // fetched.
  if (!url.empty()) showIcon(GTK_PICTURE(picture), url);
  return picture;
}

GtkWidget* plainLabel(const std::string& text, const char* cssClass) {
  GtkWidget* label = gtk_label_new(text.c_str());
  // With markup off, text containing < or & is shown as it is.
  gtk_label_set_use_markup(GTK_LABEL(label), FALSE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // Long text ends in an ellipsis. Callers that need full text, such as descriptionRow, turn this
  // off again.
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  if (cssClass) gtk_widget_add_css_class(label, cssClass);
  return label;
}

GtkWidget* textButton(const std::string& title, const char* cssClass) {
  GtkWidget* button = gtk_button_new_with_label(title.c_str());
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  // The button's accessible name is its visible title.
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 title.c_str(), -1);
  if (cssClass) gtk_widget_add_css_class(button, cssClass);
  return button;
}

GtkWidget* emptyState(const std::string& text, const char* iconName) {
  GtkWidget* page = adw_status_page_new();
  adw_status_page_set_icon_name(ADW_STATUS_PAGE(page), iconName);
  adw_status_page_set_description(ADW_STATUS_PAGE(page), text.c_str());
  gtk_widget_set_vexpand(page, TRUE);
  return page;
}

// The list is handed back through the out-parameter and the scroller is returned. The list has no
// selection and is aligned to the top so it does not stretch. The scroller scrolls vertically only
// as needed and never horizontally.
GtkWidget* scrolledList(GtkWidget** list) {
  *list = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(*list), GTK_SELECTION_NONE);
  gtk_widget_add_css_class(*list, "boxed-list");
  gtk_widget_set_valign(*list, GTK_ALIGN_START);
  gtk_widget_set_margin_start(*list, 8);
  gtk_widget_set_margin_end(*list, 8);
  gtk_widget_set_margin_top(*list, 8);
  gtk_widget_set_margin_bottom(*list, 8);
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), *list);
  gtk_widget_set_vexpand(scroller, TRUE);
  return scroller;
}

void clearList(GtkWidget* list) {
  // Removing the first child makes the next one first, so the loop ends only when the list is
  // empty.
  while (GtkWidget* child = gtk_widget_get_first_child(list))
    gtk_list_box_remove(GTK_LIST_BOX(list), child);
}

void ListPage::reset(bool hasRows) const {
  clearList(list);
  // Exactly one of the scroller and the empty state is visible after a reset.
  gtk_widget_set_visible(scroller, hasRows);
  gtk_widget_set_visible(empty, !hasRows);
}

// The foot bar is built only when there are foot buttons; otherwise foot stays nullptr.
ListPage listPage(const std::string& emptyText, const char* emptyIcon,
                  const std::vector<GtkWidget*>& footButtons) {
  ListPage page;
  page.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  page.scroller = scrolledList(&page.list);
  page.empty = emptyState(emptyText, emptyIcon);
  gtk_box_append(GTK_BOX(page.box), page.scroller);
  gtk_box_append(GTK_BOX(page.box), page.empty);
  if (!footButtons.empty()) {
    page.foot = footBar(footButtons);
    gtk_box_append(GTK_BOX(page.box), page.foot);
  }
  // A new page starts with its empty state showing until the first render has rows.
  page.reset(false);
  return page;
}

GtkWidget* tappableRow(GtkWidget* content) {
  GtkWidget* row = gtk_list_box_row_new();
  // Only activatable rows emit "activate", which tappableRow callers connect to.
  gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), TRUE);
  gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row), content);
  return row;
}

GtkWidget* plainRow(GtkWidget* content) {
  GtkWidget* row = gtk_list_box_row_new();
  gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), FALSE);
  gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row), content);
  return row;
}

// The row is optional. When one is given, the box becomes its child, and the marked class is
// applied only in that case.
GtkWidget* rowContent(GtkWidget* row, bool marked) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 10);
  gtk_widget_set_margin_start(box, 8);
  gtk_widget_set_margin_end(box, 8);
  gtk_widget_set_margin_top(box, 6);
  gtk_widget_set_margin_bottom(box, 6);
  if (row) gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row), box);
  if (row && marked) gtk_widget_add_css_class(row, "marked-row");
  return box;
}

GtkWidget* textColumn(const std::vector<std::string>& lines) {
  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_set_hexpand(texts, TRUE);
  gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
  for (std::size_t i = 0; i < lines.size(); ++i)
    gtk_box_append(GTK_BOX(texts), plainLabel(lines[i], i == 0 ? "heading" : "status-text"));
  return texts;
}

GtkWidget* markCheck(bool editing, bool markable, bool marked) {
  GtkWidget* check = gtk_check_button_new();
  gtk_check_button_set_active(GTK_CHECK_BUTTON(check), marked);
  // The check ignores pointer input so taps reach the row. It is shown only while editing and
  // greyed out when the row cannot be marked.
  gtk_widget_set_can_target(check, FALSE);
  gtk_widget_set_visible(check, editing);
  gtk_widget_set_sensitive(check, markable);
  return check;
}

// Rules for the classes these helpers and the screens apply, such as game-icon, marked-row and
// status-text.
constexpr const char* kScreenStyle =
    ".game-icon { border-radius: 10px; }"
    ".marked-row { background-color: #F0F8FF; }"
    ".status-text { color: #909090; }"
    ".clear-row { color: #E01B24; }"
    ".guide-slider { background-color: #3584E4; }"
    ".guide-band { background-color: rgba(0, 0, 0, 0.3); }";

// Goes through addStyleSheet, so repeated calls add this sheet only once.
void installScreenStyles() { addStyleSheet(kScreenStyle); }

}  // namespace qx::gtk_host
