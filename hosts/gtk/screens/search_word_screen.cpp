/*
 * Builds the keyword screen: the entry and the cancel button on top, and a list of the model's
 * rows below. Text changes, focus changes and map or unmap are passed to the model. The model's
 * changed callback and each edit re-render the list. A tapped row or Enter ends in leave, which
 * pops the page and only then hands the word to chosen_.
 */
#include "hosts/gtk/screens/search_word_screen.h"

#include <chrono>

#include "hosts/gtk/screens/widgets.h"
#include "platform/platform.h"

namespace qx::gtk_host {
namespace {

// A chosen suggestion shows in the field for a moment before the screen leaves.
constexpr auto kChosenPause = std::chrono::milliseconds(300);

}  // namespace

SearchWordScreen::SearchWordScreen(ScreenHost& host, std::function<void(const std::string&)> chosen)
    : host_(host), chosen_(std::move(chosen)) {
  installScreenStyles();
  entry_ = gtk_search_entry_new();
  gtk_widget_set_hexpand(entry_, TRUE);
  g_object_set(entry_, "placeholder-text", "输入要搜索的游戏", nullptr);
  gtk_accessible_update_property(GTK_ACCESSIBLE(entry_), GTK_ACCESSIBLE_PROPERTY_LABEL, "搜索", -1);
  GtkWidget* cancel = textButton("取消", "flat");
  GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_margin_start(top, 8);
  gtk_widget_set_margin_end(top, 8);
  gtk_widget_set_margin_top(top, 6);
  gtk_box_append(GTK_BOX(top), entry_);
  gtk_box_append(GTK_BOX(top), cancel);
  GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(root), top);
  gtk_box_append(GTK_BOX(root), scrolledList(&list_));
  setRoot(root);

  // The model may call changed from queued work after the screen is gone; guarded turns that call
  // into nothing.
  model_.changed = guarded([this] { render(); });
  // The field's own text signal, not the search entry's delayed one: the model measures the pause.
  on(entry_, "changed", [this] {
    model_.setText(gtk_editable_get_text(GTK_EDITABLE(entry_)));
    render();
  });
  // submit gives no keyword when there is nothing to search, and leave then returns without
  // popping.
  on(entry_, "activate", [this] { leave(model_.submit()); });
  on(cancel, "clicked", [this] {
    gtk_editable_set_text(GTK_EDITABLE(entry_), "");
    host_.popPage();
  });
  GtkEventController* focus = gtk_event_controller_focus_new();
  on(focus, "enter", [this] { model_.focus(); });
  on(focus, "leave", [this] { model_.blur(); });
  gtk_widget_add_controller(entry_, focus);
  // Shown means focused, whether or not the window has the keyboard yet.
  on(root, "map", [this] {
    gtk_widget_grab_focus(entry_);
    model_.focus();
  });
  // Unmap and the destructor both blur, so the model never stays focused for a screen that is not
  // shown.
  on(root, "unmap", [this] { model_.blur(); });
  render();
}

SearchWordScreen::~SearchWordScreen() { model_.blur(); }

void SearchWordScreen::render() {
  clearList(list_);
  for (const std::string& text : model_.shown()) {
    GtkWidget* label = plainLabel(text);
    gtk_widget_set_margin_start(label, 12);
    gtk_widget_set_margin_end(label, 12);
    GtkWidget* row = tappableRow(label);
    gtk_widget_set_size_request(row, -1, 44);
    // The text is copied into each closure because the list is rebuilt on every render.
    on(row, "activate", [this, text] { choose(text); });
    gtk_list_box_append(GTK_LIST_BOX(list_), row);
  }
  if (model_.clearRowShown()) {
    GtkWidget* label = plainLabel(SearchModel::kClearRow, "clear-row");
    gtk_label_set_xalign(GTK_LABEL(label), 0.5);
    GtkWidget* row = tappableRow(label);
    gtk_widget_set_size_request(row, -1, 44);
    // Clearing the history goes to the model, which reports the change through changed, and that
    // re-renders the list.
    on(row, "activate", [this] { model_.clearHistory(); });
    gtk_list_box_append(GTK_LIST_BOX(list_), row);
  }
  // An empty list is hidden rather than shown as a blank box.
  gtk_widget_set_visible(list_, gtk_widget_get_first_child(list_) != nullptr);
}

void SearchWordScreen::choose(const std::string& text) {
  gtk_editable_set_text(GTK_EDITABLE(entry_), text.c_str());
  // The word shows in the field first. The delayed leave is guarded, so if the screen is gone
  // within the pause, nothing is submitted.
  platform().mainQueue->postDelayed(kChosenPause,
                                    guarded([this, text] { leave(model_.choose(text)); }));
}

// The screen may go with the pop, so what it hands on is taken first.
void SearchWordScreen::leave(const std::optional<std::string>& keyword) {
  if (!keyword) return;
  // The callback and the word are copied before popPage, so they are still valid if the pop
  // destroys this screen.
  auto chosen = chosen_;
  std::string word = *keyword;
  host_.popPage();
  if (chosen) chosen(word);
}

}  // namespace qx::gtk_host
