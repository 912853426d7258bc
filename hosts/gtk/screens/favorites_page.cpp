/*
 * Builds the favourites page as a segment bar over a stack of two list pages, one for games and
 * one for bookmarked pages, each with a remove button in its foot bar. render() draws only the
 * segment the model holds and keeps the other page's foot bar hidden. A row tap opens its URL
 * outside edit mode and toggles the row's mark in it.
 */
#include "hosts/gtk/screens/favorites_page.h"

#include "web/browser.h"

namespace qx::gtk_host {
namespace {

constexpr int kLocalBrowserType = 2;

// The model decides, from the URL alone, whether it opens in a local browser or the web browser.
void open(const std::string& url) {
  if (FavoritesModel::opensLocally(url))
    QXBrowser::sharedInstance().openLocalBrowser(url, kLocalBrowserType);
  else
    QXBrowser::sharedInstance().openWebBrowser(url);
}

}  // namespace

FavoritesPage::FavoritesPage()
    : bar_({"游戏", "书签"},
           {.chosen = [this](int segment) { chooseSegment(segment); },
            .left =
                [this] {
                  // Both buttons flip the model's current state and then redraw from it.
                  model_.selectAll(!model_.marks().selectAll());
                  render();
                },
            .right =
                [this] {
                  model_.setEditing(!model_.marks().editing());
                  render();
                }},
           life()),
      stack_(gtk_stack_new()) {
  // The two remove buttons act on whatever segment the model holds, which is the shown one. The
  // empty text is chosen by the page being built.
  for (ListPage* page : {&games_, &pages_}) {
    GtkWidget* remove = textButton("取消收藏", "destructive-action");
    on(remove, "clicked", [this] {
      model_.removeMarked();
      render();
    });
    *page = listPage(page == &games_ ? FavoritesModel::kEmptyGames : FavoritesModel::kEmptyPages,
                     "starred-symbolic", {remove});
  }
  gtk_stack_add_named(GTK_STACK(stack_), games_.box, "games");
  gtk_stack_add_named(GTK_STACK(stack_), pages_.box, "pages");
  gtk_widget_set_vexpand(stack_, TRUE);
  GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(root), bar_.widget());
  gtk_box_append(GTK_BOX(root), stack_);
  setRoot(root);
}

void FavoritesPage::reload() {
  model_.reload();
  render();
}

void FavoritesPage::chooseSegment(int segment) {
  model_.chooseSegment(segment == 0 ? FavoritesModel::Games : FavoritesModel::Pages);
  gtk_stack_set_visible_child(GTK_STACK(stack_), front().box);
  render();
}

// The bar first: deriving it may end edit mode, which the rows then show.
void FavoritesPage::render() {
  bar_.showEditButtons(model_.bar());
  ListPage& shown = front();
  ListPage& other = &shown == &games_ ? pages_ : games_;
  revealFootBar(shown.foot, model_.marks().editing(), model_.marks().footBarEnabled());
  // The hidden page's foot bar is always closed.
  revealFootBar(other.foot, false, false);
  auto rows = model_.rows();
  shown.reset(!rows.empty());
  for (const auto& row : rows) gtk_list_box_append(GTK_LIST_BOX(shown.list), favoriteRow(row));
}

GtkWidget* FavoritesPage::favoriteRow(const FavoriteRow& row) {
  const bool editing = model_.marks().editing();
  GtkWidget* listRow = tappableRow(nullptr);
  GtkWidget* box = rowContent(listRow, row.marked);
  gtk_box_append(GTK_BOX(box), markCheck(editing, true, row.marked));
  // Game rows get an icon, and their size is appended to the detail with two spaces between; page
  // rows show the detail alone.
  const bool game = model_.segment() == FavoritesModel::Games;
  if (game) gtk_box_append(GTK_BOX(box), iconFromUrl(row.iconUrl));
  gtk_box_append(GTK_BOX(box),
                 textColumn({row.name, game ? row.detail + "  " + row.size : row.detail}));
  // Edit mode is checked when the row is tapped, not when it was drawn, so one row serves both
  // opening and marking.
  on(listRow, "activate", [this, key = row.key, url = row.url] {
    if (!model_.marks().editing()) return open(url);
    model_.toggleMark(key);
    render();
  });
  return listRow;
}

}  // namespace qx::gtk_host
