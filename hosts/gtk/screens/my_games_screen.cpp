/*
 * Builds the My games screen: a stack of three pages (the game grid, the update page and the
 * favourites page) switched by the bar, with the grid rebuilt from the model after every change.
 * Bar items, combo groups, game slots and menu buttons each pass the tap to the model and then
 * call render. render clears the rows and refills them from model_.rows(), putting the open game's
 * menu right under the row that holds that game. Engine events either reload everything or, for an
 * uninstall, tell the model and re-render. The upgrade badge comes from the update page's own
 * count while that page shows, and from MyGamesModel::upgradeCount() otherwise.
 */
#include "hosts/gtk/screens/my_games_screen.h"

#include "apps/app_browser_engine.h"
#include "hosts/gtk/screens/widgets.h"
#include "screens/main_window_model.h"
#include "web/browser.h"

namespace qx::gtk_host {
namespace {

constexpr int kLocalBrowserType = 2;
// These are the stack page names and the only strings showPart accepts. Their indices match the
// bar items, so index 1 is the update page and index 2 is the favourites page throughout this
// file.
constexpr const char* kBarItems[] = {"games", "updates", "favourites"};

// Disabled entries stay in the row, made insensitive, so the menu always shows its five buttons in
// the same places. hexpand lets them share the width.
GtkWidget* menuButton(const char* title, bool enabled) {
  GtkWidget* button = textButton(title, "flat");
  gtk_widget_set_sensitive(button, enabled);
  gtk_widget_set_hexpand(button, TRUE);
  return button;
}

}  // namespace

MyGamesScreen::MyGamesScreen(ScreenHost&)
    : bar_({{"游戏", "applications-games-symbolic"},
            {"可升级", "software-update-available-symbolic", true},
            {"收藏", "starred-symbolic"}},
           TabBar::Layout::IconAboveTitle, [this](int item) { chooseBarItem(item); }),
      updates_([this](std::size_t count) { showBadge(count); }) {
  installScreenStyles();
  stack_ = gtk_stack_new();
  gtk_widget_set_vexpand(stack_, TRUE);
  // The pages are added in kBarItems order, so each stack page name matches its bar index.
  GtkWidget* const pages[] = {buildGrid(), updates_.widget(), favorites_.widget()};
  for (int item = 0; item < 3; ++item)
    gtk_stack_add_named(GTK_STACK(stack_), pages[item], kBarItems[item]);
  // This only marks the bar. The stack already shows the grid, because it was the first child
  // added.
  bar_.select(0);

  GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(root), stack_);
  gtk_box_append(GTK_BOX(root), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
  gtk_box_append(GTK_BOX(root), bar_.widget());
  setRoot(root);

  // events_ is the last member declared, so it is destroyed before the pages and the model its
  // handlers reach.
  events_ = std::make_unique<EngineEvents>(EngineHandlers{
      .installComplete = [this](const QXDownloadRecordPtr&) { reload(); },
      .unInstallComplete =
          [this](const std::string& identifier) {
            // An uninstall needs no full reload: the model drops the game itself and the grid is
            // only redrawn.
            model_.onUnInstallComplete(identifier);
            render();
          },
      .registryReloaded = [this] { reload(); },
  });
  // The first reload runs only after every widget and page exists, because render and showBadge
  // touch them.
  reload();
}

// The grid page has the category drop-down at the top, then the scrolled rows and the empty state.
// render shows either the scroller or the empty state, never both.
GtkWidget* MyGamesScreen::buildGrid() {
  comboList_ = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(comboList_), GTK_SELECTION_NONE);
  GtkWidget* popover = gtk_popover_new();
  GtkWidget* popoverScroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(popoverScroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(popoverScroller), 198);
  // The popover fits short lists and scrolls only once the content is taller than the maximum
  // height.
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(popoverScroller), TRUE);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(popoverScroller), comboList_);
  gtk_popover_set_child(GTK_POPOVER(popover), popoverScroller);
  comboButton_ = gtk_menu_button_new();
  gtk_menu_button_set_popover(GTK_MENU_BUTTON(comboButton_), popover);
  gtk_widget_set_halign(comboButton_, GTK_ALIGN_START);
  gtk_widget_set_size_request(comboButton_, 136, 40);
  gtk_widget_set_margin_start(comboButton_, 8);
  gtk_widget_set_margin_top(comboButton_, 6);

  rows_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_widget_set_margin_top(rows_, 6);
  gtk_widget_set_margin_start(rows_, 4);
  gtk_widget_set_margin_end(rows_, 4);
  scroller_ = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller_), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller_), rows_);
  gtk_widget_set_vexpand(scroller_, TRUE);
  empty_ = emptyState(MyGamesModel::kEmptyText, "applications-games-symbolic");

  GtkWidget* grid = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(grid), comboButton_);
  gtk_box_append(GTK_BOX(grid), scroller_);
  gtk_box_append(GTK_BOX(grid), empty_);
  return grid;
}

// For example, "updates" matches index 1 and calls chooseBarItem(1). An unknown part returns false
// and changes nothing.
bool MyGamesScreen::showPart(const std::string& part) {
  for (int item = 0; item < 3; ++item) {
    if (part != kBarItems[item]) continue;
    chooseBarItem(item);
    return true;
  }
  return false;
}

// The update page counts its own list when it shows; otherwise the engine's list gives the badge.
void MyGamesScreen::reload() {
  model_.reload();
  render();
  if (model_.barItem() == 1)
    updates_.reload();
  else
    showBadge(MyGamesModel::upgradeCount());
  // Favourites are reloaded here only while showing; otherwise chooseBarItem reloads them when
  // they are chosen.
  if (model_.barItem() == 2) favorites_.reload();
}

// The bar and the stack are always set, even for the current item, as when showPart repeats it.
// The model and the page reloads run only on a real change: choosing 1 while already on 1 stops at
// the return.
void MyGamesScreen::chooseBarItem(int item) {
  bar_.select(item);
  gtk_stack_set_visible_child_name(GTK_STACK(stack_), kBarItems[item]);
  if (item == model_.barItem()) return;
  model_.chooseBarItem(item);
  if (item == 1) updates_.reload();
  if (item == 2) favorites_.reload();
  render();
}

// The badge sits on bar item 1, the update tab.
void MyGamesScreen::showBadge(std::size_t count) { bar_.setBadge(1, countBadgeText(count)); }

void MyGamesScreen::render() {
  renderComboBox();
  // Each render starts from an empty rows box.
  while (GtkWidget* child = gtk_widget_get_first_child(rows_))
    gtk_box_remove(GTK_BOX(rows_), child);
  auto rows = model_.rows();
  gtk_widget_set_visible(scroller_, !rows.empty());
  gtk_widget_set_visible(empty_, rows.empty());
  const auto& menu = model_.menu();
  for (const auto& row : rows) {
    gtk_box_append(GTK_BOX(rows_), gridRow(row));
    // After each row, a menu card is appended for every slot whose game is the one with the open
    // menu. When no menu is open, nothing extra is added.
    for (const auto& wrap : row)
      if (menu && wrap->identifier() == menu->identifier)
        gtk_box_append(GTK_BOX(rows_), menuFor(*menu));
  }
}

void MyGamesScreen::renderComboBox() {
  gtk_menu_button_set_label(GTK_MENU_BUTTON(comboButton_), model_.comboText().c_str());
  // The drop-down list is rebuilt with the label, so the captured indices always match the current
  // comboTexts.
  clearList(comboList_);
  auto texts = model_.comboTexts();
  for (std::size_t index = 0; index < texts.size(); ++index) {
    GtkWidget* label = plainLabel(texts[index]);
    gtk_widget_set_size_request(label, -1, 40);
    GtkWidget* row = tappableRow(label);
    // Choosing a group also closes the popover, and render then relabels the button.
    on(row, "activate", [this, index] {
      gtk_menu_button_popdown(GTK_MENU_BUTTON(comboButton_));
      model_.chooseGroup(index);
      render();
    });
    gtk_list_box_append(GTK_LIST_BOX(comboList_), row);
  }
}

GtkWidget* MyGamesScreen::gridRow(const MyGamesModel::Row& row) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  gtk_box_set_homogeneous(GTK_BOX(box), TRUE);
  // Every row gets exactly kPerRow cells. A short last row is padded with empty boxes so the
  // homogeneous box keeps each slot the same width as in a full row.
  for (std::size_t i = 0; i < MyGamesModel::kPerRow; ++i)
    gtk_box_append(GTK_BOX(box),
                   i < row.size() ? slot(row[i]) : gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  return box;
}

GtkWidget* MyGamesScreen::slot(const QXAppRecordWrapPtr& wrap) {
  // A game without a display name gets an empty label. Without an app record, the icon is left
  // empty for iconPicture.
  const std::string name = wrap->displayName().value_or("");
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  std::optional<Image> icon;
  if (wrap->appRecord) icon = QXAppBrowserEngine::adjustRecordIcon(*wrap->appRecord);
  gtk_box_append(GTK_BOX(content), iconPicture(icon));
  GtkWidget* label = plainLabel(name);
  gtk_label_set_xalign(GTK_LABEL(label), 0.5);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 6);
  gtk_box_append(GTK_BOX(content), label);
  GtkWidget* button = gtk_button_new();
  gtk_widget_add_css_class(button, "flat");
  gtk_button_set_child(GTK_BUTTON(button), content);
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 name.c_str(), -1);
  // The identifier is copied into the closure because the wrap is not kept. Tapping the game whose
  // menu is open closes that menu; tapping any other game opens its menu instead.
  on(button, "clicked", [this, identifier = wrap->identifier().value_or("")] {
    const auto& open = model_.menu();
    if (open && open->identifier == identifier)
      model_.closeMenu();
    else
      model_.openMenu(identifier);
    render();
  });
  return button;
}

GtkWidget* MyGamesScreen::menuFor(const GameMenu& menu) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  gtk_widget_add_css_class(box, "card");
  gtk_widget_set_size_request(box, -1, 65);
  GtkWidget* name = plainLabel(menu.name, "heading");
  gtk_label_set_xalign(GTK_LABEL(name), 0.5);
  gtk_box_append(GTK_BOX(box), name);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_set_homogeneous(GTK_BOX(buttons), TRUE);
  struct Entry {
    const char* title;
    bool enabled;
    std::function<void()> action;
  };
  // Uninstall is the only entry that is always enabled; the other entries follow the flags of the
  // GameMenu.
  const Entry entries[] = {
      {"打开", menu.openEnabled, [this] { model_.openGame(); }},
      {"卸载", true, [this] { model_.uninstall(); }},
      {"攻略", menu.strategyEnabled, [this] { openPage(model_.strategy()); }},
      {"论坛", menu.forumEnabled, [this] { openPage(model_.forum()); }},
      {"详情", menu.detailsEnabled, [this] { openPage(model_.details()); }},
  };
  for (const Entry& entry : entries) {
    GtkWidget* button = menuButton(entry.title, entry.enabled);
    // Each action is copied into its own closure, and render afterwards shows the model's new
    // state, such as the menu gone once openPage has closed it.
    on(button, "clicked", [this, action = entry.action] {
      action();
      render();
    });
    gtk_box_append(GTK_BOX(buttons), button);
  }
  gtk_box_append(GTK_BOX(box), buttons);
  return box;
}

void MyGamesScreen::openPage(const std::optional<PageToOpen>& page) {
  // The menu closes even when there is no page to open.
  model_.closeMenu();
  if (!page) return;
  // Local pages go to the local browser with kLocalBrowserType; all other pages go to the web
  // browser.
  if (page->local)
    QXBrowser::sharedInstance().openLocalBrowser(page->address, kLocalBrowserType);
  else
    QXBrowser::sharedInstance().openWebBrowser(page->address);
}

}  // namespace qx::gtk_host
