/*
 * Builds a browser window: a header bar with a title and a back button over a stack that holds a
 * bridged local web view and, on demand, a plain web view for outside pages. The local view is
 * registered with QXBrowser when built and released when the window goes. Through shouldStartLoad,
 * clicked links to untrusted pages are sent to QXBrowser's web browser instead of loading here.
 * Through didFinishLoad, a finished load updates the title and back button and runs callbacks
 * queued by whenLoaded. writeWindowPng renders any window widget to a PNG file.
 */
#include "hosts/gtk/browser_window.h"

#include "core/sandbox.h"
#include "hosts/gtk/gtk_notices.h"
#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "web/page_trust.h"

namespace qx::gtk_host {
namespace {

// WebKit URL patterns of the trusted pages, for the library's injection.
std::vector<std::string> trustedPatterns() {
  std::string portal = platform().portal.base;
  while (!portal.empty() && portal.back() == '/') portal.pop_back();
  // These two patterns become the allow list that GtkWebView::create gives WebKit for the library
  // script.
  return {"file://" + QXZanboUtil::getLocalPageDir() + "/*", portal + "/*"};
}

}  // namespace

// build runs only after construction, so the `this` handed to signals and the bridge is the heap
// object this shared_ptr owns.
std::shared_ptr<BrowserWindow> BrowserWindow::create(GtkApplication* app, GtkNotices& notices) {
  auto window = std::shared_ptr<BrowserWindow>(new BrowserWindow());
  window->build(app, notices);
  return window;
}

BrowserWindow::~BrowserWindow() {
  // Only when build made a local view; this pairs with didOpenLocalBrowser in build.
  if (local_) QXBrowser::sharedInstance().willReleaseLocalBrowser(*local_);
}

void BrowserWindow::build(GtkApplication* app, GtkNotices& notices) {
  // Without an application a plain AdwWindow is made; the content setter below is picked to match.
  window_ = app ? adw_application_window_new(app) : adw_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);

  GtkWidget* header = adw_header_bar_new();
  title_ = gtk_label_new("");
  gtk_label_set_ellipsize(GTK_LABEL(title_), PANGO_ELLIPSIZE_END);
  adw_header_bar_set_title_widget(ADW_HEADER_BAR(header), title_);
  back_ = gtk_button_new_from_icon_name("go-previous-symbolic");
  gtk_widget_set_visible(back_, FALSE);
  g_signal_connect(back_, "clicked", G_CALLBACK(onBack), this);
  adw_header_bar_pack_start(ADW_HEADER_BAR(header), back_);

  // Only the local view gets the bridge and the trusted patterns; the web view made later gets
  // neither.
  local_ = GtkWebView::create(true, trustedPatterns());
  bridge_ = std::make_unique<QXApiBridge>(local_);
  bridge_->setDelegate(this);
  QXBrowser::sharedInstance().didOpenLocalBrowser(local_);
  gtk_widget_set_vexpand(local_->widget(), TRUE);

  stack_ = gtk_stack_new();
  // "local" and "web" are the child names that showsWebBrowser, showWebBrowser and closeWebBrowser
  // switch by.
  gtk_stack_add_named(GTK_STACK(stack_), local_->widget(), "local");

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(box), header);
  gtk_box_append(GTK_BOX(box), stack_);
  GtkWidget* overlay = adw_toast_overlay_new();
  adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(overlay), box);
  if (app) {
    adw_application_window_set_content(ADW_APPLICATION_WINDOW(window_), overlay);
  } else {
    adw_window_set_content(ADW_WINDOW(window_), overlay);
  }
  // The notices' overlays move onto this window's toast overlay, and dialogs get this window as
  // parent.
  notices.attach(GTK_WINDOW(window_), ADW_TOAST_OVERLAY(overlay));
}

bool BrowserWindow::showsWebBrowser() const {
  const char* visible = gtk_stack_get_visible_child_name(GTK_STACK(stack_));
  // The name is null while the stack shows nothing, so it is checked before comparing.
  return visible && std::string(visible) == "web";
}

void BrowserWindow::showLocalBrowser(const std::string& url, int /*type*/) {
  // Leaving any outside page first makes the local view visible again; loaded_ turns false so
  // whenLoaded queues its callbacks until this load finishes.
  closeWebBrowser();
  loaded_ = false;
  local_->load(url);
}

void BrowserWindow::showWebBrowser(const std::string& url) {
  // Made lazily on the first call and reused until closeWebBrowser, so a second call only loads
  // the new address.
  if (!web_) {
    web_ = GtkWebView::create(false, {});
    gtk_widget_set_vexpand(web_->widget(), TRUE);
    gtk_stack_add_named(GTK_STACK(stack_), web_->widget(), "web");
  }
  web_->load(url);
  gtk_stack_set_visible_child_name(GTK_STACK(stack_), "web");
  gtk_widget_set_visible(back_, TRUE);
}

void BrowserWindow::closeWebBrowser() {
  if (!web_) return;
  // The local view is made visible before the web view leaves the stack.
  gtk_stack_set_visible_child_name(GTK_STACK(stack_), "local");
  gtk_stack_remove(GTK_STACK(stack_), web_->widget());
  // Dropping our pointer lets GtkWebView release its WebKit view.
  web_.reset();
  // Back now depends only on the local view's history.
  gtk_widget_set_visible(back_, local_->canGoBack());
}

// Back first closes an open web browser; otherwise it steps back in local history, and does
// nothing if there is none.
void BrowserWindow::onBack(GtkButton*, gpointer self) {
  auto* window = static_cast<BrowserWindow*>(self);
  if (window->web_) {
    window->closeWebBrowser();
  } else if (window->local_->canGoBack()) {
    window->local_->goBack();
  }
}

void BrowserWindow::setNavigationTitle(const std::string& title) {
  gtk_label_set_text(GTK_LABEL(title_), title.c_str());
}

bool BrowserWindow::shouldStartLoad(WebView&, const NavigationRequest& request) {
  // Only clicked links are checked: form submissions, reloads, back/forward and other loads always
  // go ahead. A clicked link to a trusted page loads here, and any other is opened in the web
  // browser and refused here.
  if (request.type != NavigationType::LinkActivated || QXPageTrust::isTrustedPage(request.url))
    return true;
  QXBrowser::sharedInstance().openWebBrowser(request.url);
  return false;
}

void BrowserWindow::didFinishLoad(WebView& view) {
  setNavigationTitle(view.title());
  // Back shows while a web view exists or the finished view has history.
  gtk_widget_set_visible(back_, web_ != nullptr || view.canGoBack());
  loaded_ = true;
  // The list is moved out and cleared before running, so a callback that starts a new load and
  // queues again adds to a fresh list, not the one being iterated.
  auto waiting = std::move(onLoaded_);
  onLoaded_.clear();
  for (auto& then : waiting) then();
}

// Runs at once if the last load has finished; otherwise it waits for the next didFinishLoad.
void BrowserWindow::whenLoaded(std::function<void()> then) {
  if (loaded_) {
    then();
  } else {
    onLoaded_.push_back(std::move(then));
  }
}

// Snapshots the widget at its current size into a render node and renders that with the window's
// own renderer into a texture saved as PNG; on any failure it sets error and returns false.
bool writeWindowPng(GtkWidget* window, const std::string& path, std::string& error) {
  int width = gtk_widget_get_width(window);
  int height = gtk_widget_get_height(window);
  GdkPaintable* paintable = gtk_widget_paintable_new(window);
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  g_object_unref(paintable);
  if (!node) {
    error = "the window drew nothing";
    return false;
  }
  GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
  // Bounds match the snapshot size, for example an 800 by 600 window renders the rectangle 0, 0,
  // 800, 600.
  graphene_rect_t bounds =
      GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
  GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
  gsk_render_node_unref(node);
  // Saving is skipped for a null texture; that case and a failed save both report "cannot write".
  bool saved = texture && gdk_texture_save_to_png(texture, path.c_str());
  if (texture) g_object_unref(texture);
  if (!saved) error = "cannot write " + path;
  return saved;
}

}  // namespace qx::gtk_host
