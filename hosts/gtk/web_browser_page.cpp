/*
 * Runs the web browser page: a web view with a thin progress bar overlaid on top and a toolbar
 * below it. The page acts as the view's delegate. Load start, finish and failure update the
 * history buttons, the reload/stop swap, the bookmark star and the ProgressEstimate. A GLib timer
 * ticks the estimate so the bar moves between load events. Navigations are first judged by
 * webBrowserNavigation, and any resulting action is posted to the main queue. The destructor
 * undoes the timer, the delegate and the signal hooks before the widgets go.
 */
#include "hosts/gtk/web_browser_page.h"

#include "hosts/gtk/control_name.h"
#include "hosts/gtk/style_sheet.h"
#include "personal/favorite_manager.h"
#include "platform/platform.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx::gtk_host {
namespace {

// Touches on the page become navigations the page's own scripts may watch for.
constexpr const char* kTouchScript =
    "document.ontouchstart=function(){document.location=\"myweb:touch:start\";};"
    "document.ontouchend=function(){document.location=\"myweb:touch:end\";};"
    "document.ontouchmove=function(){document.location=\"myweb:touch:move\";};";

constexpr const char* kProgressStyle =
    "progressbar.load-estimate trough,"
    "progressbar.load-estimate progress { min-height: 4px; }"
    "progressbar.load-estimate trough { background: transparent; }"
    "progressbar.load-estimate progress {"
    "  background: rgb(243,97,0); border-radius: 0; }";

}  // namespace

WebBrowserPage::WebBrowserPage(Navigate navigate, std::function<void()> close,
                               std::function<void(const std::string&)> titled)
    : view_(GtkWebView::create(false, {})),
      navigate_(std::move(navigate)),
      close_(std::move(close)),
      titled_(std::move(titled)) {
  // Adds the progress bar's style once for the display.
  addStyleSheet(kProgressStyle);
  view_->setDelegate(this);
  gtk_widget_set_vexpand(view_->widget(), TRUE);
  // Title changes reach titled_ through onTitle.
  g_signal_connect(view_->webKitView(), "notify::title", G_CALLBACK(onTitle), this);

  // The bar sits over the top of the view and stays hidden until the estimate says it is visible.
  bar_ = gtk_progress_bar_new();
  gtk_widget_add_css_class(bar_, "load-estimate");
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_visible(bar_, FALSE);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(overlay), view_->widget());
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar_);

  GtkWidget* toolbar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_box_set_homogeneous(GTK_BOX(toolbar), TRUE);
  gtk_widget_add_css_class(toolbar, "toolbar");
  // The order here must match the Tool enum, because tool() indexes this array by it. The Bookmark
  // slot is a bare toggle button that is set up below.
  tools_ = {toolButton("go-previous-symbolic", "后退", G_CALLBACK(onBack)),
            toolButton("go-next-symbolic", "前进", G_CALLBACK(onForward)),
            toolButton("view-refresh-symbolic", "刷新", G_CALLBACK(onReload)),
            toolButton("process-stop-symbolic", "停止", G_CALLBACK(onStop)),
            gtk_toggle_button_new(),
            toolButton("window-close-symbolic", "关闭", G_CALLBACK(onClose))};
  GtkWidget* bookmark = tool(Tool::Bookmark);
  gtk_button_set_icon_name(GTK_BUTTON(bookmark), "non-starred-symbolic");
  // The toggled handler only swaps the star icon, so the icon also follows programmatic changes
  // from showBookmarked.
  g_signal_connect(bookmark, "toggled", G_CALLBACK(+[](GtkToggleButton* button, gpointer) {
                     gtk_button_set_icon_name(GTK_BUTTON(button),
                                              gtk_toggle_button_get_active(button)
                                                  ? "starred-symbolic"
                                                  : "non-starred-symbolic");
                   }),
                   nullptr);
  gtk_widget_add_css_class(bookmark, "flat");
  nameControl(bookmark, "收藏");
  // The favourites change only on "clicked". set_active from showBookmarked emits "toggled" alone,
  // so loading a page never adds or removes a bookmark.
  g_signal_connect(bookmark, "clicked", G_CALLBACK(onBookmark), this);
  for (GtkWidget* button : tools_) gtk_box_append(GTK_BOX(toolbar), button);
  // Stop starts hidden; showLoading swaps it with reload while a page loads.
  gtk_widget_set_visible(tool(Tool::Stop), FALSE);
  updateHistoryButtons();

  page_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The page holds its own reference to the box, released in the destructor.
  g_object_ref_sink(page_);
  gtk_box_append(GTK_BOX(page_), overlay);
  gtk_box_append(GTK_BOX(page_), toolbar);
  // The interval is kTickSeconds converted to milliseconds. onTick keeps the source alive until
  // the destructor removes it.
  timer_ = g_timeout_add(static_cast<guint>(ProgressEstimate::kTickSeconds * 1000), onTick, this);
}

WebBrowserPage::~WebBrowserPage() {
  // The timer is removed and the delegate cleared first, so no tick or load callback reaches the
  // page while it is being torn down.
  g_source_remove(timer_);
  view_->setDelegate(nullptr);
  view_->stop();
  g_signal_handlers_disconnect_by_data(view_->webKitView(), this);
  g_object_unref(page_);
}

GtkWidget* WebBrowserPage::toolButton(const char* icon, const char* name, GCallback pressed) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon);
  gtk_widget_add_css_class(button, "flat");
  nameControl(button, name);
  g_signal_connect(button, "clicked", pressed, this);
  return button;
}

bool WebBrowserPage::shouldStartLoad(WebView&, const NavigationRequest& request) {
  // The launcher's verdict on the URL feeds the policy. Any action runs later on the main queue
  // with copies of navigate_ and the outcome, after this call has returned whether the load is
  // allowed.
  auto outcome = webBrowserNavigation(request, platform().launcher->canOpenURL(request.url));
  if (outcome.action != NavigationOutcome::Action::None)
    platform().mainQueue->post([navigate = navigate_, outcome] { navigate(outcome); });
  return outcome.allow;
}

void WebBrowserPage::didStartLoad(WebView& view) {
  // Cleared at every start; loaded() also asks the engine, so it is false while any load is in
  // progress.
  loaded_ = false;
  showLoading(true);
  updateHistoryButtons();
  showBookmarked(view);
  estimate_.started();
  showProgress();
}

void WebBrowserPage::didFinishLoad(WebView& view) {
  loaded_ = true;
  showBookmarked(view);
  // The touch script is injected again after every finished load, since each new document lacks
  // it.
  view.evaluateScript(kTouchScript);
  updateHistoryButtons();
  showLoading(false);
  estimate_.finished();
  showProgress();
}

// A failed load shows an alert with the error, and the estimate ends as it does for a stop.
void WebBrowserPage::didFailLoad(WebView&, const std::string& error) {
  Alert alert;
  alert.message = error;
  alert.leftTitle = "OK";
  platform().notices->alert(std::move(alert));
  updateHistoryButtons();
  showLoading(false);
  estimate_.ended();
  showProgress();
}

void WebBrowserPage::showBookmarked(WebView& view) {
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(tool(Tool::Bookmark)),
                               QXFavoriteManager::sharedInstance().hasPage(view.currentUrl()));
}

void WebBrowserPage::showLoading(bool loading) {
  gtk_widget_set_visible(tool(Tool::Reload), !loading);
  gtk_widget_set_visible(tool(Tool::Stop), loading);
}

void WebBrowserPage::updateHistoryButtons() {
  // The buttons' sensitivity comes straight from the engine's history.
  gtk_widget_set_sensitive(tool(Tool::Back), webkit_web_view_can_go_back(view_->webKitView()));
  gtk_widget_set_sensitive(tool(Tool::Forward),
                           webkit_web_view_can_go_forward(view_->webKitView()));
}

void WebBrowserPage::showProgress() {
  gtk_widget_set_visible(bar_, estimate_.visible());
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), estimate_.progress());
}

gboolean WebBrowserPage::onTick(gpointer self) {
  auto* page = static_cast<WebBrowserPage*>(self);
  page->estimate_.tick();
  page->showProgress();
  return G_SOURCE_CONTINUE;
}

void WebBrowserPage::onBack(GtkButton*, gpointer self) {
  auto* page = static_cast<WebBrowserPage*>(self);
  // The event is recorded only when a move back actually happens; onForward does the same for
  // forward.
  if (!page->view_->canGoBack()) return;
  page->view_->goBack();
  QXLogCollect::addLogWithKey(events::kBtnCommunityBackward);
}

void WebBrowserPage::onForward(GtkButton*, gpointer self) {
  auto* page = static_cast<WebBrowserPage*>(self);
  if (!webkit_web_view_can_go_forward(page->view_->webKitView())) return;
  webkit_web_view_go_forward(page->view_->webKitView());
  QXLogCollect::addLogWithKey(events::kBtnCommunityForward);
}

void WebBrowserPage::onReload(GtkButton*, gpointer self) {
  static_cast<WebBrowserPage*>(self)->view_->reload();
  QXLogCollect::addLogWithKey(events::kBtnCommunityRefresh);
}

// A stop ends the estimate and swaps the buttons here, because a finish callback may not follow.
void WebBrowserPage::onStop(GtkButton*, gpointer self) {
  auto* page = static_cast<WebBrowserPage*>(self);
  page->view_->stop();
  page->showLoading(false);
  page->estimate_.ended();
  page->showProgress();
  QXLogCollect::addLogWithKey(events::kBtnCommunityStop);
}

// The button's active state after the click decides whether the current page is added or removed.
void WebBrowserPage::onBookmark(GtkButton* button, gpointer self) {
  auto* page = static_cast<WebBrowserPage*>(self);
  toggleBookmark(page->view_->currentUrl(), page->view_->title(),
                 gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)));
}

void WebBrowserPage::onClose(GtkButton*, gpointer self) {
  QXLogCollect::addLogWithKey(events::kBtnCommunityQuit);
  static_cast<WebBrowserPage*>(self)->close_();
}

// Sends the view's current title on every title notification.
void WebBrowserPage::onTitle(GObject*, GParamSpec*, gpointer self) {
  auto* page = static_cast<WebBrowserPage*>(self);
  page->titled_(page->view_->title());
}

}  // namespace qx::gtk_host
