/*
 * Builds the download manager as a segment bar over a stack of two list pages, each with a foot
 * bar of batch buttons. Each tap calls DownloadManagerModel and then render(), which rebuilds both
 * lists from the model's rows. EngineEvents feeds engine events to the model. Header, completion,
 * install and registry events redraw or reload the lists. Received data and failures only patch
 * the matching row's status, speed and progress through live_, the map filled while the
 * downloading rows are drawn. Model operations that finish later get a callback, wrapped by
 * guarded(), that renders again.
 */
#include "hosts/gtk/screens/download_manager_screen.h"

#include "screens/record_marks.h"

namespace qx::gtk_host {
namespace {

GtkWidget* spinner() {
  GtkWidget* spinning = gtk_spinner_new();
  gtk_spinner_start(GTK_SPINNER(spinning));
  return spinning;
}

void setProgress(GtkWidget* bar, double fraction) {
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), fraction);
}

}  // namespace

// Choosing a segment switches the page. The left button toggles select-all and the right one
// toggles editing, and each redraws from the model afterwards.
DownloadManagerScreen::DownloadManagerScreen()
    : bar_({"下载中", "已下载"},
           {.chosen = [this](int segment) { chooseSegment(segment); },
            .left =
                [this] {
                  model_.toggleSelectAll();
                  render();
                },
            .right =
                [this] {
                  model_.toggleEditing();
                  render();
                }},
           life()),
      stack_(gtk_stack_new()) {
  installScreenStyles();
  GtkWidget* resume = textButton("继续", "suggested-action");
  GtkWidget* pause = textButton("暂停");
  GtkWidget* remove = textButton("删除", "destructive-action");
  downloading_ =
      listPage(DownloadingModel::kEmptyText, "folder-download-symbolic", {resume, pause, remove});
  GtkWidget* removePackages = textButton("删除", "destructive-action");
  downloaded_ =
      listPage(DownloadingModel::kEmptyText, "folder-download-symbolic", {removePackages});
  // Each batch runs on the marked rows of the downloading list.
  on(resume, "clicked", [this] { batch(&DownloadingModel::continueMarked); });
  on(pause, "clicked", [this] { batch(&DownloadingModel::pauseMarked); });
  on(remove, "clicked", [this] { batch(&DownloadingModel::deleteMarked); });
  // Renders at once, and again when the deletion's completion callback runs.
  on(removePackages, "clicked", [this] {
    model_.downloaded().deleteMarked(guarded([this] { render(); }));
    render();
  });

  gtk_stack_add_named(GTK_STACK(stack_), downloading_.box, "downloading");
  gtk_stack_add_named(GTK_STACK(stack_), downloaded_.box, "downloaded");
  gtk_widget_set_vexpand(stack_, TRUE);
  GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(root), bar_.widget());
  gtk_box_append(GTK_BOX(root), stack_);
  setRoot(root);

  // Install events reload the model, because an install changes rows on both lists.
  auto redraw = [this](const QXDownloadRecordPtr&) { reload(); };
  // Made after every widget exists, because its handlers call render and updateLive. As the last
  // member, events_ is destroyed first, so its stop() runs before model_ and the pages go.
  events_ = std::make_unique<EngineEvents>(EngineHandlers{
      // A transfer that answers may have been started elsewhere (a confirmed alert, a page):
      // its row buttons change too.
      .header =
          [this](const QXDownloadRecordPtr& record) {
            model_.downloading().onHeader(record);
            render();
          },
      .receiveData =
          [this](const QXDownloadRecordPtr& record) {
            model_.downloading().onReceiveData(record);
            updateLive(record);
          },
      .complete =
          [this](const QXDownloadRecordPtr& record) {
            model_.downloading().onComplete(record);
            reload();
          },
      .failed =
          [this](const QXDownloadRecordPtr& record) {
            model_.downloading().onFailed(record);
            updateLive(record);
          },
      .installBegin = redraw,
      .installComplete = redraw,
      .registryReloaded = [this] { reload(); },
  });
  // The first fill of the model and the first drawing.
  reload();
}

void DownloadManagerScreen::reload() {
  model_.reload();
  render();
}

// Any other name returns false and changes nothing. For example, "downloaded" selects segment 1 in
// the bar and then in the model and stack.
bool DownloadManagerScreen::showPart(const std::string& part) {
  if (part != "downloading" && part != "downloaded") return false;
  const int segment = part == "downloading" ? 0 : 1;
  bar_.select(segment);
  chooseSegment(segment);
  return true;
}

// Segment 0 is the downloading list; any other value means the downloaded list.
void DownloadManagerScreen::chooseSegment(int segment) {
  model_.chooseSegment(segment == 0 ? DownloadManagerModel::Downloading
                                    : DownloadManagerModel::Downloaded);
  gtk_stack_set_visible_child(GTK_STACK(stack_), segment == 0 ? downloading_.box : downloaded_.box);
  render();
}

// The bar first: deriving it may end edit mode, which the rows then show.
void DownloadManagerScreen::render() {
  renderBar();
  renderDownloading();
  renderDownloaded();
}

// Each page's foot bar follows its own list's marks, whichever page is shown.
void DownloadManagerScreen::renderBar() {
  bar_.showEditButtons(model_.bar());
  const auto& downloading = model_.downloading().marks();
  const auto& downloaded = model_.downloaded().marks();
  revealFootBar(downloading_.foot, downloading.editing(), downloading.footBarEnabled());
  revealFootBar(downloaded_.foot, downloaded.editing(), downloaded.footBarEnabled());
}

// live_ is emptied before the rows are rebuilt, so it only ever names widgets of the rows just
// drawn; each downloadingRow adds its own entry.
void DownloadManagerScreen::renderDownloading() {
  auto rows = model_.downloading().rows();
  downloading_.reset(!rows.empty());
  live_.clear();
  for (const auto& row : rows)
    gtk_list_box_append(GTK_LIST_BOX(downloading_.list), downloadingRow(row));
}

void DownloadManagerScreen::renderDownloaded() {
  auto rows = model_.downloaded().rows();
  downloaded_.reset(!rows.empty());
  for (const auto& row : rows)
    gtk_list_box_append(GTK_LIST_BOX(downloaded_.list), downloadedRow(row));
}

// The game ID is copied into each handler, so a button acts on that game by ID rather than by the
// row object.
GtkWidget* DownloadManagerScreen::downloadingRow(const DownloadingRow& row) {
  const std::string id = gameIDOf(*row.record);
  const bool editing = model_.downloading().marks().editing();
  GtkWidget* listRow = tappableRow(nullptr);
  GtkWidget* box = rowContent(listRow, row.marked);
  gtk_box_append(GTK_BOX(box), markCheck(editing, row.markable, row.marked));
  gtk_box_append(GTK_BOX(box), iconFromUrl(row.record->iconUrl.get().value_or("")));

  GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_hexpand(texts, TRUE);
  gtk_widget_set_valign(texts, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(texts), plainLabel(row.name, "heading"));
  GtkWidget* line = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  LiveRow live{plainLabel(row.status, "status-text"), plainLabel(row.speed, "status-text"),
               gtk_progress_bar_new()};
  gtk_widget_set_hexpand(live.status, TRUE);
  gtk_label_set_ellipsize(GTK_LABEL(live.speed), PANGO_ELLIPSIZE_NONE);
  gtk_box_append(GTK_BOX(line), live.status);
  gtk_box_append(GTK_BOX(line), live.speed);
  gtk_box_append(GTK_BOX(texts), line);
  setProgress(live.progress, row.progress);
  gtk_box_append(GTK_BOX(texts), live.progress);
  gtk_box_append(GTK_BOX(box), texts);
  // Keyed by game ID. If two rows share an ID, the later row's widgets are the ones updated.
  live_[id] = live;

  if (row.busy) gtk_box_append(GTK_BOX(box), spinner());
  if (row.pauseShown)
    gtk_box_append(GTK_BOX(box), actingButton("暂停", nullptr,
                                              [this, id] { model_.downloading().pauseRow(id); }));
  if (row.continueShown)
    gtk_box_append(GTK_BOX(box), actingButton("继续", "suggested-action", [this, id] {
                     model_.downloading().continueRow(id);
                   }));
  actOn(listRow, "activate", [this, id] { model_.downloading().toggleMark(id); });
  return listRow;
}

// Wraps the action so that every row tap or row button ends with a full render.
void DownloadManagerScreen::actOn(gpointer widget, const char* signal,
                                  std::function<void()> action) {
  on(widget, signal, [this, action = std::move(action)] {
    action();
    render();
  });
}

GtkWidget* DownloadManagerScreen::actingButton(const char* title, const char* style,
                                               std::function<void()> action) {
  GtkWidget* button = textButton(title, style);
  actOn(button, "clicked", std::move(action));
  return button;
}

GtkWidget* DownloadManagerScreen::downloadedRow(const DownloadedRow& row) {
  const std::string id = gameIDOf(*row.record);
  const bool editing = model_.downloaded().marks().editing();
  GtkWidget* listRow = tappableRow(nullptr);
  GtkWidget* box = rowContent(listRow, row.marked);
  gtk_box_append(GTK_BOX(box), markCheck(editing, !row.busy, row.marked));
  gtk_box_append(GTK_BOX(box), iconFromUrl(row.record->iconUrl.get().value_or("")));
  gtk_box_append(GTK_BOX(box), textColumn({row.name, row.status}));
  if (row.busy) gtk_box_append(GTK_BOX(box), spinner());
  // The install button is left out in edit mode, where a tap only marks the row.
  if (row.installShown && !editing)
    gtk_box_append(GTK_BOX(box), actingButton("安装", "suggested-action",
                                              [this, id] { model_.downloaded().install(id); }));
  actOn(listRow, "activate", [this, id] { model_.downloaded().toggleMark(id); });
  return listRow;
}

// Progress redraws its row only: rebuilding the list at every chunk would be needless work.
void DownloadManagerScreen::updateLive(const QXDownloadRecordPtr& record) {
  const std::string id = gameIDOf(*record);
  auto widgets = live_.find(id);
  if (widgets == live_.end()) return;
  // Every row matching the ID is written to the same widgets, so if there are several, the last
  // one's values stay.
  for (const auto& row : model_.downloading().rows()) {
    if (gameIDOf(*row.record) != id) continue;
    gtk_label_set_text(GTK_LABEL(widgets->second.status), row.status.c_str());
    gtk_label_set_text(GTK_LABEL(widgets->second.speed), row.speed.c_str());
    setProgress(widgets->second.progress, row.progress);
  }
}

// run is a DownloadingModel method that takes a completion. It gets a guarded render for when it
// finishes, and render also runs now to show the immediate change.
void DownloadManagerScreen::batch(void (DownloadingModel::*run)(std::function<void()>)) {
  (model_.downloading().*run)(guarded([this] { render(); }));
  render();
}

}  // namespace qx::gtk_host
