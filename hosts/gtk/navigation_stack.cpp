/*
 * Builds the navigation stack on a GtkStack whose first child is the root. Each pushed page wraps
 * its content in a vertical box under a header bar holding a back button and a title label. Push
 * and pop switch the visible child with a sliding transition. A popped page's container stays in
 * the stack until the slide ends, when onSlide removes every container waiting in leaving_. The
 * back button only runs the back callback and leaves popping to it.
 */
#include "hosts/gtk/navigation_stack.h"

#include <adwaita.h>

#include "hosts/gtk/control_name.h"

namespace qx::gtk_host {

// Valid only after the page has been pushed, since push creates the title label.
void StackPage::setTitle(const std::string& text) {
  title = text;
  gtk_label_set_text(GTK_LABEL(title_), text.c_str());
}

GtkWidget* phoneHeaderBar() {
  GtkWidget* header = adw_header_bar_new();
  adw_header_bar_set_decoration_layout(ADW_HEADER_BAR(header), ":close");
  return header;
}

NavigationStack::NavigationStack(GtkWidget* root, std::function<void()> back)
    : stack_(gtk_stack_new()), root_(root), back_(std::move(back)) {
  // The stack is sunk and held so it outlives any parent that drops it; the destructor releases
  // this reference.
  g_object_ref_sink(stack_);
  gtk_stack_set_transition_type(GTK_STACK(stack_), GTK_STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
  g_signal_connect(stack_, "notify::transition-running", G_CALLBACK(onSlide), this);
  gtk_stack_add_child(GTK_STACK(stack_), root_);
}

NavigationStack::~NavigationStack() {
  g_signal_handlers_disconnect_by_data(stack_, this);
  g_object_unref(stack_);
}

StackPage& NavigationStack::push(std::unique_ptr<StackPage> page, GtkWidget* content) {
  GtkWidget* header = phoneHeaderBar();
  GtkWidget* back = gtk_button_new_from_icon_name("go-previous-symbolic");
  nameControl(back, "返回");
  g_signal_connect(back, "clicked", G_CALLBACK(onBack), this);
  adw_header_bar_pack_start(ADW_HEADER_BAR(header), back);
  page->title_ = gtk_label_new(page->title.c_str());
  gtk_label_set_ellipsize(GTK_LABEL(page->title_), PANGO_ELLIPSIZE_END);
  gtk_widget_add_css_class(page->title_, "title");
  adw_header_bar_set_title_widget(ADW_HEADER_BAR(header), page->title_);

  page->container_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_vexpand(content, TRUE);
  gtk_box_append(GTK_BOX(page->container_), header);
  gtk_box_append(GTK_BOX(page->container_), content);
  gtk_stack_add_child(GTK_STACK(stack_), page->container_);
  gtk_stack_set_visible_child(GTK_STACK(stack_), page->container_);
  pages_.push_back(std::move(page));
  return *pages_.back();
}

std::unique_ptr<StackPage> NavigationStack::pop() {
  if (pages_.empty()) return nullptr;
  auto popped = std::move(pages_.back());
  pages_.pop_back();
  // With no pages left the root shows again, otherwise the container of the new top.
  gtk_stack_set_visible_child(GTK_STACK(stack_), pages_.empty() ? root_ : top()->container_);
  leaving_.push_back(popped->container_);
  // If no transition started, nothing will notify the end of a slide, so the leaving containers
  // are removed at once.
  if (!sliding()) onSlide(nullptr, nullptr, this);
  return popped;
}

void NavigationStack::onBack(GtkButton*, gpointer self) {
  static_cast<NavigationStack*>(self)->back_();
}

void NavigationStack::onSlide(GObject*, GParamSpec*, gpointer self) {
  auto* stack = static_cast<NavigationStack*>(self);
  if (stack->sliding()) return;
  for (GtkWidget* page : stack->leaving_) gtk_stack_remove(GTK_STACK(stack->stack_), page);
  stack->leaving_.clear();
}

}  // namespace qx::gtk_host
