#pragma once
// Small pieces the native screens share: game icons, empty states, plain-text labels and buttons
// with accessible names, and scrolled boxed lists.
//
// Main thread.

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/images.h"

namespace qx::gtk_host {

// A 48x48 icon with rounded corners showing the image, or the bundle's placeholder without one.
GtkWidget* iconPicture(const std::optional<Image>& image);
// The placeholder icon now, the fetched one once the image cache has it; nothing happens when
// the picture has gone by then.
GtkWidget* iconFromUrl(const std::string& url);

// A label showing the text as plain text, never as markup.
GtkWidget* plainLabel(const std::string& text, const char* cssClass = nullptr);
GtkWidget* textButton(const std::string& title, const char* cssClass = nullptr);

// The empty state of a list: a status page with the model's text.
GtkWidget* emptyState(const std::string& text, const char* iconName);

// A boxed list in a scrolled window; the list is returned, the scroller is its parent.
GtkWidget* scrolledList(GtkWidget** list);
// Removes every row of the list.
void clearList(GtkWidget* list);

// A list, its empty state in its place while it has no rows, and an optional foot bar.
struct ListPage {
  GtkWidget* box = nullptr;
  GtkWidget* list = nullptr;
  GtkWidget* scroller = nullptr;
  GtkWidget* empty = nullptr;
  GtkWidget* foot = nullptr;  // nullptr without foot buttons
  // Empties the list and shows it, or the empty state when `hasRows` is false.
  void reset(bool hasRows) const;
};
ListPage listPage(const std::string& emptyText, const char* emptyIcon,
                  const std::vector<GtkWidget*>& footButtons = {});

// A list row that can be tapped (its "activate" signal), showing `content`.
GtkWidget* tappableRow(GtkWidget* content);
// A list row that only shows `content`.
GtkWidget* plainRow(GtkWidget* content);
// The content of a row: a horizontal box with the rows' margins; a marked row gets its colour.
GtkWidget* rowContent(GtkWidget* row = nullptr, bool marked = false);
// Lines of a row: the first as its title, the others as status texts.
GtkWidget* textColumn(const std::vector<std::string>& lines);
// The edit-mode mark of a row; taps go to the row, not to the mark.
GtkWidget* markCheck(bool editing, bool markable, bool marked);

// The screens' style sheet, installed once for the display.
void installScreenStyles();

}  // namespace qx::gtk_host
