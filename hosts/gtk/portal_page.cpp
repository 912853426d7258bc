/*
 * Builds the portal page as a vertical box: a stack of four slots over a separator and the bottom
 * tab bar. Each tap goes to the model first. show() then switches the stack and, the first time,
 * makes that slot's LocalBrowser and loads the model's address for the tab. The search slot also
 * holds a bar whose button pushes the keyword screen. A chosen keyword pops that screen, loads the
 * result address into the search browser and puts the keyword in the bar with a clear button;
 * clearing brings back the local search page.
 */
#include "hosts/gtk/portal_page.h"

#include "hosts/gtk/control_name.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "screens/search_model.h"

namespace qx::gtk_host {
namespace {

constexpr const char* kSearchPlaceholder = "输入要搜索的游戏";

const std::array<const char*, 5> kIcons = {"starred-symbolic", "view-grid-symbolic",
                                           "view-list-ordered-symbolic", "system-search-symbolic",
                                           "chat-message-new-symbolic"};

// One bar tab per entry of portalTabs(), in that order. The icon is picked by the tab's enum value
// used as an index into kIcons, so each value must stay below kIcons' size of 5.
std::vector<TabBar::Tab> bottomTabs() {
  std::vector<TabBar::Tab> tabs;
  for (const auto& tab : portalTabs())
    tabs.push_back({std::string(tab.title), kIcons[static_cast<std::size_t>(tab.tab)]});
  return tabs;
}

}  // namespace

PortalPage::PortalPage(MainWindowModel& model, ScreenHost& host, LocalBrowser::Navigate navigate)
    : model_(model),
      host_(host),
      navigate_(std::move(navigate)),
      page_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      stack_(gtk_stack_new()) {
  // Takes the floating box as a full reference, so page_ stays alive until the destructor's unref
  // whether or not a parent holds it.
  g_object_ref_sink(page_);
  gtk_widget_set_vexpand(stack_, TRUE);
  // Slot i belongs to the tab whose enum value is i. There are only four slots, so the fifth bar
  // tab has no slot and no browser.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i] = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    if (static_cast<PortalTab>(i) == PortalTab::Search)
      gtk_box_append(GTK_BOX(slots_[i]), makeSearchBar());
    gtk_stack_add_child(GTK_STACK(stack_), slots_[i]);
  }
  // The bar reports a plain index, which is cast back to PortalTab. The callback holds this, which
  // is sound because tabs_ is owned by the page and goes with it.
  tabs_ = std::make_unique<TabBar>(bottomTabs(), TabBar::Layout::IconAboveTitle,
                                   [this](int i) { tap(static_cast<PortalTab>(i)); });
  gtk_box_append(GTK_BOX(page_), stack_);
  gtk_box_append(GTK_BOX(page_), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
  gtk_box_append(GTK_BOX(page_), tabs_->widget());
  // Only the tab selected in the model gets its browser now; the others make theirs when first
  // shown.
  show(model_.selectedPortalTab());
}

// The buttons sit inside page_, which others may still reference. Disconnecting stops a late click
// from reaching a destroyed PortalPage.
PortalPage::~PortalPage() {
  g_signal_handlers_disconnect_by_data(searchField_, this);
  g_signal_handlers_disconnect_by_data(clearSearch_, this);
  g_object_unref(page_);
}

void PortalPage::tap(PortalTab tab) {
  const PortalTab current = model_.selectedPortalTab();
  // If the model rejects the tap, or it is a second tap on the same tab, nothing switches here.
  // Otherwise the address the leaving tab's browser is at is recorded before the switch, and only
  // if that browser exists.
  if (!model_.tapPortalTab(tab) || tab == current) return;
  if (auto* left = browser(current)) model_.portalPageLeft(current, left->currentUrl());
  show(tab);
}

// The bar selection and the visible slot are set on every call. The browser is made only once per
// slot and loads the model's address only then, so a tab shown again keeps its page.
void PortalPage::show(PortalTab tab) {
  const auto i = index(tab);
  tabs_->select(static_cast<int>(i));
  gtk_stack_set_visible_child(GTK_STACK(stack_), slots_[i]);
  if (browsers_[i]) return;
  browsers_[i] = std::make_unique<LocalBrowser>(navigate_);
  gtk_box_append(GTK_BOX(slots_[i]), browsers_[i]->widget());
  browsers_[i]->load(model_.portalPageAddress(tab));
}

// The selected tab's browser stays. Each other browser's widget is taken out of its slot before
// the browser is destroyed. The model then forgets the remembered addresses.
void PortalPage::releaseHiddenBrowsers() {
  for (std::size_t i = 0; i < browsers_.size(); ++i) {
    if (!browsers_[i] || static_cast<PortalTab>(i) == model_.selectedPortalTab()) continue;
    gtk_box_remove(GTK_BOX(slots_[i]), browsers_[i]->widget());
    browsers_[i].reset();
  }
  model_.forgetPortalPages();
}

// A tab whose browser has not been made yet, or was released, drops the address.
void PortalPage::load(PortalTab tab, const std::string& address) {
  if (auto* shown = browser(tab)) shown->load(address);
}

// Called once, for the search slot, from the constructor. It sets searchText_, searchField_ and
// clearSearch_, which later handlers and the destructor use.
GtkWidget* PortalPage::makeSearchBar() {
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_append(GTK_BOX(content), gtk_image_new_from_icon_name("system-search-symbolic"));
  searchText_ = gtk_label_new(kSearchPlaceholder);
  gtk_label_set_ellipsize(GTK_LABEL(searchText_), PANGO_ELLIPSIZE_END);
  gtk_widget_add_css_class(searchText_, "dim-label");
  gtk_box_append(GTK_BOX(content), searchText_);
  GtkWidget* field = gtk_button_new();
  gtk_button_set_child(GTK_BUTTON(field), content);
  gtk_widget_set_hexpand(field, TRUE);
  // The button's visible label later changes to the keyword, so the accessible name is kept
  // separately as the placeholder.
  gtk_accessible_update_property(GTK_ACCESSIBLE(field), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 kSearchPlaceholder, -1);
  g_signal_connect(field, "clicked", G_CALLBACK(onSearchBar), this);
  searchField_ = field;
  clearSearch_ = gtk_button_new_from_icon_name("edit-clear-symbolic");
  nameControl(clearSearch_, "清除");
  // Stays hidden until a keyword is chosen; clearSearch hides it again.
  gtk_widget_set_visible(clearSearch_, FALSE);
  g_signal_connect(clearSearch_, "clicked", G_CALLBACK(onClearSearch), this);

  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_widget_add_css_class(bar, "toolbar");
  gtk_box_append(GTK_BOX(bar), field);
  gtk_box_append(GTK_BOX(bar), clearSearch_);
  return bar;
}

void PortalPage::onSearchBar(GtkButton*, gpointer self) {
  static_cast<PortalPage*>(self)->openKeywordScreen();
}

void PortalPage::onClearSearch(GtkButton*, gpointer self) {
  static_cast<PortalPage*>(self)->clearSearch();
}

// Each open replaces keywordScreen_. When the page is popped, the unique_ptr is moved into a
// shared_ptr so that the copyable std::function can carry it.
void PortalPage::openKeywordScreen() {
  keywordScreen_ =
      makeSearchWordScreen(host_, [this](const std::string& keyword) { keywordChosen(keyword); });
  host_.pushPage(keywordScreen_->widget(), "搜索", [this] {
    // The screen may be in one of its own handlers: it goes once that has returned.
    std::shared_ptr<NativeScreen> leaving = std::move(keywordScreen_);
    // The posted empty task holds the last reference, so the screen is destroyed only after that
    // task runs, once the current handler has returned.
    platform().mainQueue->post([leaving] {});
  });
}

// Reached from the keyword screen's own callback. popPage runs the onPopped above, which defers
// the screen's destruction.
void PortalPage::keywordChosen(const std::string& keyword) {
  host_.popPage();
  load(PortalTab::Search, SearchModel::resultsAddress(keyword));
  gtk_label_set_text(GTK_LABEL(searchText_), keyword.c_str());
  gtk_widget_remove_css_class(searchText_, "dim-label");
  gtk_widget_set_visible(clearSearch_, TRUE);
}

// Loads the local search.html page and gives the bar its placeholder look back.
void PortalPage::clearSearch() {
  load(PortalTab::Search, QXZanboUtil::getLocalPage("search.html"));
  gtk_label_set_text(GTK_LABEL(searchText_), kSearchPlaceholder);
  gtk_widget_add_css_class(searchText_, "dim-label");
  gtk_widget_set_visible(clearSearch_, FALSE);
}

}  // namespace qx::gtk_host
