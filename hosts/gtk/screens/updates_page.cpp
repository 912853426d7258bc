/*
 * Builds the updates page: a segment bar over a stack holding two list pages, the upgrades and the
 * ignored games. Taps and engine events go to the model, and then one of two things follows.
 * render() redraws both lists at once from the model's current rows. reload() asks the model to
 * refresh and renders in its callback, which also sends the upgrade count. Ignoring and
 * un-ignoring go through reloadSoon, which reloads only after a short delay. Every render rebuilds
 * all rows, because ListPage::reset empties each list first.
 */
#include "hosts/gtk/screens/updates_page.h"

#include <chrono>

#include "apps/app_browser_engine.h"
#include "platform/platform.h"
#include "screens/record_marks.h"

namespace qx::gtk_host {
namespace {

// How long reloadSoon waits before reloading: 300 ms.
constexpr auto kSettle = std::chrono::milliseconds(300);

// Finds the installed app record for the identifier. With no record the result is nullopt, and
// iconPicture then shows the placeholder icon.
std::optional<Image> installedIcon(const std::string& identifier) {
  auto app = QXAppBrowserEngine::createAppRecordWithIdentifier(identifier);
  return app ? QXAppBrowserEngine::adjustRecordIcon(*app) : std::nullopt;
}

}  // namespace

// The bar's right button runs upgradeAll and renders from the model without a reload. Both list
// pages use the same empty-state icon.
UpdatesPage::UpdatesPage(std::function<void(std::size_t)> countChanged)
    : countChanged_(std::move(countChanged)),
      bar_({"可升级", "已忽略"},
           {.chosen = [this](int segment) { chooseSegment(segment); },
            .right =
                [this] {
                  model_.upgradeAll();
                  render();
                }},
           life()),
      stack_(gtk_stack_new()),
      upgrades_(listPage(UpdatesModel::kEmptyUpgrades, "software-update-available-symbolic")),
      ignored_(listPage(UpdatesModel::kEmptyIgnored, "software-update-available-symbolic")) {
  gtk_stack_add_named(GTK_STACK(stack_), upgrades_.box, "upgrades");
  gtk_stack_add_named(GTK_STACK(stack_), ignored_.box, "ignored");
  gtk_widget_set_vexpand(stack_, TRUE);
  GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(root), bar_.widget());
  gtk_box_append(GTK_BOX(root), stack_);
  setRoot(root);
  // When a download completes, the engine hands the record to the model, then the page reloads so
  // the badge count and both lists follow the finished fetch.
  events_ = std::make_unique<EngineEvents>(EngineHandlers{
      .complete =
          [this](const QXDownloadRecordPtr& record) {
            model_.onFetchComplete(record);
            reload();
          },
  });
}

void UpdatesPage::reload() {
  // The callback runs after the model has reloaded. It sends the count before rendering, so the
  // badge and the lists come from the same reload.
  model_.reload(guarded([this] {
    if (countChanged_) countChanged_(model_.upgradeCount());
    render();
  }));
}

void UpdatesPage::reloadSoon() {
  // Posts a reload to the main queue after kSettle. A burst of taps therefore schedules one reload
  // per tap.
  platform().mainQueue->postDelayed(kSettle, guarded([this] { reload(); }));
}

void UpdatesPage::chooseSegment(int segment) {
  model_.chooseSegment(segment);
  // Segment 0 shows the upgrades page; any other value shows the ignored page.
  gtk_stack_set_visible_child(GTK_STACK(stack_), segment == 0 ? upgrades_.box : ignored_.box);
  reload();
}

void UpdatesPage::render() {
  // The model decides both the visibility of "全部升级" and its title.
  bar_.showRight("全部升级", model_.upgradeAllShown());
  auto upgrades = model_.upgradeRows();
  upgrades_.reset(!upgrades.empty());
  for (const auto& row : upgrades) {
    gtk_list_box_append(GTK_LIST_BOX(upgrades_.list), upgradeRow(row));
    // An expanded upgrade gets its description row directly below it, so collapsing it removes
    // that row on the next render.
    if (row.expanded) gtk_list_box_append(GTK_LIST_BOX(upgrades_.list), descriptionRow(row));
  }
  auto ignored = model_.ignoredRows();
  ignored_.reset(!ignored.empty());
  for (const auto& row : ignored) gtk_list_box_append(GTK_LIST_BOX(ignored_.list), ignoredRow(row));
}

// The game ID is copied into the handlers by value, because `row` does not outlive render().
GtkWidget* UpdatesPage::upgradeRow(const UpgradeRow& row) {
  const std::string id = gameIDOf(*row.record);
  GtkWidget* box = rowContent();
  GtkWidget* listRow = tappableRow(box);
  gtk_box_append(GTK_BOX(box), iconFromUrl(row.record->iconUrl.get().value_or("")));
  gtk_box_append(GTK_BOX(box),
                 textColumn({row.name, row.size, row.newVersion + "  (" + row.oldVersion + ")"}));
  GtkWidget* upgrade = textButton("升级", "suggested-action");
  gtk_widget_set_sensitive(upgrade, row.upgradeEnabled);
  on(upgrade, "clicked", [this, id, upgrade] {
    // Greys out the pressed button at once, before the model acts; the render that follows
    // rebuilds the row from the model's state.
    gtk_widget_set_sensitive(upgrade, FALSE);
    model_.upgrade(id);
    render();
  });
  gtk_box_append(GTK_BOX(box), upgrade);
  // Activating the row flips its expansion in the model; render then inserts or drops the
  // description row.
  on(listRow, "activate", [this, id] {
    model_.toggleExpanded(id);
    render();
  });
  return listRow;
}

GtkWidget* UpdatesPage::descriptionRow(const UpgradeRow& row) {
  const std::string id = gameIDOf(*row.record);
  GtkWidget* box = rowContent();
  // Width is left free (-1); the height is at least 64 pixels so the ignore toggle has room.
  gtk_widget_set_size_request(box, -1, 64);
  GtkWidget* description = plainLabel(row.description);
  gtk_label_set_ellipsize(GTK_LABEL(description), PANGO_ELLIPSIZE_NONE);
  gtk_label_set_wrap(GTK_LABEL(description), TRUE);
  // Character wrapping also breaks long runs with no spaces, and turning ellipsizing off overrides
  // what plainLabel sets.
  gtk_label_set_wrap_mode(GTK_LABEL(description), PANGO_WRAP_CHAR);
  gtk_widget_set_hexpand(description, TRUE);
  gtk_box_append(GTK_BOX(box), description);
  GtkWidget* ignore = gtk_toggle_button_new_with_label("忽略");
  gtk_widget_set_valign(ignore, GTK_ALIGN_CENTER);
  gtk_widget_set_sensitive(ignore, row.upgradeEnabled);
  // Sends the toggle's new state to the model. It waits for reloadSoon instead of rendering at
  // once, so the row moves to the other list only after the toggle has settled.
  on(ignore, "toggled", [this, id, ignore] {
    model_.setIgnored(id, gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(ignore)));
    reloadSoon();
  });
  gtk_box_append(GTK_BOX(box), ignore);
  return plainRow(box);
}

GtkWidget* UpdatesPage::ignoredRow(const IgnoredRow& row) {
  GtkWidget* box = rowContent();
  // Ignored rows take their icon from the installed app record, not from a URL.
  gtk_box_append(GTK_BOX(box), iconPicture(installedIcon(row.identifier)));
  gtk_box_append(GTK_BOX(box), textColumn({row.name, row.version}));
  GtkWidget* unignore = textButton("取消忽略");
  // Renders at once from the model's local state, then reloads after the delay so the game
  // reappears among the upgrades.
  on(unignore, "clicked", [this, identifier = row.identifier] {
    model_.unignore(identifier);
    render();
    reloadSoon();
  });
  gtk_box_append(GTK_BOX(box), unignore);
  return plainRow(box);
}

}  // namespace qx::gtk_host
