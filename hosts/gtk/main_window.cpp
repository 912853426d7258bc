/*
 * Builds the main window: a splash, an optional guide and the tabbed main stage sit in a
 * cross-fading GtkStack under a toast overlay. The three top tabs share one stack below the header
 * bar, and pages pushed on a NavigationStack cover them. The model drives the window through
 * ModelView, whose back pointer is cleared on destruction. Browsers report navigations through
 * navigator(), which holds the window weakly. Popped pages and a released guide are kept alive on
 * the main queue until the handler that removed them has returned.
 */
#include "hosts/gtk/main_window.h"

#include "apps/app_browser_delegate.h"
#include "apps/app_mgr_core.h"
#include "base/log.h"
#include "core/setting_keys.h"
#include "hosts/gtk/control_name.h"
#include "hosts/gtk/gtk_notices.h"
#include "platform/platform.h"

namespace qx::gtk_host {
namespace {

// The lists of the other top pages are asked for once the tabs have settled.
constexpr auto kFirstListsDelay = std::chrono::milliseconds(1500);
// Local pages opened with this type get a game detail bar below the browser.
constexpr int kDetailType = 2;

void openWithDesktop(const std::string& url) {
  GError* error = nullptr;
  // Hands the address to the desktop's default handler through GIO. A failure is only logged, and
  // its error is freed.
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    logLine("main window: cannot open " + url + ": " + error->message);
    g_error_free(error);
  }
}

GtkWidget* splashPicture() {
  auto path = StartSequence::splashImagePath();
  // With no splash image the picture stays empty. Cover fit fills the stage and crops as needed.
  GtkWidget* picture = path ? gtk_picture_new_for_filename(path->c_str()) : gtk_picture_new();
  gtk_picture_set_content_fit(GTK_PICTURE(picture), GTK_CONTENT_FIT_COVER);
  gtk_accessible_update_property(GTK_ACCESSIBLE(picture), GTK_ACCESSIBLE_PROPERTY_LABEL, "启动画面",
                                 -1);
  return picture;
}

}  // namespace

// What the model asks of the window.
class MainWindow::ModelView final : public MainWindowView {
 public:
  // Cleared by the window's destructor, so model calls that arrive later do nothing.
  // openWebBrowser needs no window.
  MainWindow* window = nullptr;

  void badgeChanged(const std::string& text) override {
    if (window) window->topTabs_->setBadge(static_cast<int>(TopTab::Downloads), text);
  }
  void loadPortalPage(PortalTab tab, const std::string& address) override {
    if (window) window->portal_->load(tab, address);
  }
  void openWebBrowser(const std::string& address) override {
    QXBrowser::sharedInstance().openWebBrowser(address);
  }
  void reloadGamesLists() override {
    if (window) window->myGames_->reload();
  }
  void reloadDownloadLists() override {
    if (window) window->downloads_->reload();
  }
  void showSettings() override {
    if (!window) return;
    auto page = std::make_unique<StackPage>();
    page->title = "设置";
    // The settings screen holds the window weakly, so a toggle made after the window is gone does
    // nothing.
    page->screen = makeSettingsScreen(*window, [weak = window->weak_from_this()](bool on) {
      if (auto self = weak.lock()) self->noImageChanged(on);
    });
    GtkWidget* content = page->screen->widget();
    window->stack_->push(std::move(page), content);
  }
  void showAbout() override {
    if (window) presentAboutWindow(window->window());
  }
};

// The registry's reloads reach the my-games lists, on the main queue.
class MainWindow::RegistryWatch final : public QXAppBrowserDelegate {
 public:
  explicit RegistryWatch(std::weak_ptr<MainWindow> window) : window_(std::move(window)) {}
  void finishRloadApps() override {
    // Holds the window weakly and posts to the main queue, so a reload reported after the window
    // has gone is dropped.
    platform().mainQueue->post([window = window_] {
      if (auto self = window.lock()) self->myGames_->reload();
    });
  }

 private:
  std::weak_ptr<MainWindow> window_;
};

std::shared_ptr<MainWindow> MainWindow::create(GtkApplication* app, GtkNotices& notices) {
  // The constructor is private, and build runs only after the shared_ptr exists. This is needed
  // because build hands out weak_from_this(), which is empty inside a constructor.
  auto window = std::shared_ptr<MainWindow>(new MainWindow());
  window->build(app, notices);
  return window;
}

MainWindow::~MainWindow() {
  // The registry callbacks stop, the model is cut off, and the start sequence (whose callback
  // captures this) goes, all before any widget is destroyed.
  QXAppMgrCore::sharedInstance().removeDelegate(registryWatch_.get(), QXEngineTypeAppBrowser);
  view_->window = nullptr;
  start_.reset();
  // Still in the window unless the window has gone already.
  if (gtk_widget_get_root(stack_->widget())) gtk_window_destroy(GTK_WINDOW(window_));
  // Balances the g_object_ref taken in build.
  g_object_unref(window_);
}

void MainWindow::build(GtkApplication* app, GtkNotices& notices) {
  window_ = app ? adw_application_window_new(app) : adw_window_new();
  // The extra reference keeps window_ valid after GTK has destroyed it on close, so the destructor
  // can still test and release it.
  g_object_ref(window_);
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
  openExternally_ = openWithDesktop;

  view_ = std::make_shared<ModelView>();
  view_->window = this;
  model_ = std::make_unique<MainWindowModel>(view_);

  // buildTabs builds the portal page on *model_, so the model has to be made before this line.
  stack_ = std::make_unique<NavigationStack>(buildTabs(), [this] { popPage(); });

  stages_ = gtk_stack_new();
  gtk_stack_set_transition_type(GTK_STACK(stages_), GTK_STACK_TRANSITION_TYPE_CROSSFADE);
  gtk_stack_add_named(GTK_STACK(stages_), splashPicture(), "splash");
  gtk_stack_add_named(GTK_STACK(stages_), stack_->widget(), "main");
  gtk_stack_set_visible_child_name(GTK_STACK(stages_), "splash");

  GtkWidget* overlay = adw_toast_overlay_new();
  adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(overlay), stages_);
  if (app) {
    adw_application_window_set_content(ADW_APPLICATION_WINDOW(window_), overlay);
  } else {
    adw_window_set_content(ADW_WINDOW(window_), overlay);
  }
  notices.attach(GTK_WINDOW(window_), ADW_TOAST_OVERLAY(overlay));

  QXBrowser::sharedInstance().flowControl(platform().settings->getBool(settings::kNotImageOpen));
  registryWatch_ = std::make_shared<RegistryWatch>(weak_from_this());
  QXAppMgrCore::sharedInstance().registerDelegate(registryWatch_, QXEngineTypeAppBrowser);
  // The window is held weakly, so a window closed within the delay skips this reload.
  platform().mainQueue->postDelayed(kFirstListsDelay, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->reloadAllLists();
  });
  // Made last, because its stage callback reaches stages_, the guide and the tabs built above.
  start_ = std::make_unique<StartSequence>([this](StartStage stage) { stageChanged(stage); });
}

GtkWidget* MainWindow::buildTabs() {
  // The tab order follows TopTab: a tapped index is cast straight to TopTab, and select and
  // setBadge take TopTab values as indexes.
  topTabs_ = std::make_unique<TabBar>(
      std::vector<TabBar::Tab>{{"精品", "user-home-symbolic"},
                               {"我的游戏", "applications-games-symbolic"},
                               {"下载管理", "folder-download-symbolic", true}},
      TabBar::Layout::IconBesideTitle, [this](int i) { tapTopTab(static_cast<TopTab>(i)); });
  topTabs_->select(static_cast<int>(TopTab::Portal));
  gtk_widget_set_hexpand(topTabs_->widget(), TRUE);

  portal_ = std::make_unique<PortalPage>(*model_, *this, navigator());
  myGames_ = makeMyGamesScreen(*this);
  downloads_ = makeDownloadManagerScreen(*this);
  topStack_ = gtk_stack_new();
  gtk_widget_set_vexpand(topStack_, TRUE);
  // Children are added in tab order, but tapTopTab picks each child by TopTab, not by position.
  for (GtkWidget* page : {portal_->widget(), myGames_->widget(), downloads_->widget()})
    gtk_stack_add_child(GTK_STACK(topStack_), page);

  GtkWidget* header = phoneHeaderBar();
  adw_header_bar_set_title_widget(ADW_HEADER_BAR(header), topTabs_->widget());
  adw_header_bar_pack_end(ADW_HEADER_BAR(header), buildMoreMenu());
  GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(root), header);
  gtk_box_append(GTK_BOX(root), topStack_);
  return root;
}

GtkWidget* MainWindow::buildMoreMenu() {
  GSimpleActionGroup* actions = g_simple_action_group_new();
  const std::pair<const char*, MainWindowModel::MenuEntry> entries[] = {
      {"settings", MainWindowModel::MenuEntry::Settings},
      {"about", MainWindowModel::MenuEntry::About}};
  for (const auto& [name, entry] : entries) {
    GSimpleAction* action = g_simple_action_new(name, nullptr);
    // Each action carries its menu entry as object data, so one capture-free callback serves both
    // actions. The + turns the lambda into the plain function pointer that G_CALLBACK needs.
    g_object_set_data(G_OBJECT(action), "entry", GINT_TO_POINTER(static_cast<int>(entry)));
    g_signal_connect(
        action, "activate", G_CALLBACK(+[](GSimpleAction* action, GVariant*, gpointer self) {
          static_cast<MainWindow*>(self)->chooseMenuEntry(static_cast<MainWindowModel::MenuEntry>(
              GPOINTER_TO_INT(g_object_get_data(G_OBJECT(action), "entry"))));
        }),
        this);
    g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(action));
    g_object_unref(action);
  }
  // The group sits under the "main" prefix, which is why the menu items name "main.settings" and
  // "main.about". The widget keeps the group, so the local reference is dropped.
  gtk_widget_insert_action_group(window_, "main", G_ACTION_GROUP(actions));
  g_object_unref(actions);

  GMenu* menu = g_menu_new();
  g_menu_append(menu, "设置", "main.settings");
  g_menu_append(menu, "关于", "main.about");
  GtkWidget* button = gtk_menu_button_new();
  gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(button), "open-menu-symbolic");
  gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(button), G_MENU_MODEL(menu));
  nameControl(button, "更多");
  g_object_unref(menu);
  return button;
}

void MainWindow::stageChanged(StartStage stage) {
  // Takes the guide out of the stages if it is there. The posted lambda holds the last reference,
  // so the guide is destroyed only when the main queue runs it.
  auto releaseGuide = [this] {
    if (!guide_) return;
    if (gtk_widget_get_parent(guide_->widget()) == stages_)
      gtk_stack_remove(GTK_STACK(stages_), guide_->widget());
    // The guide may be in one of its own handlers: it goes once that has returned.
    std::shared_ptr<NativeScreen> leaving = std::move(guide_);
    platform().mainQueue->post([leaving] {});
  };
  switch (stage) {
    case StartStage::Splash:
      break;
    case StartStage::Guide:
      guide_ = makeGuideScreen(StartSequence::guidePages(), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->leaveGuide();
      });
      // If the start has left the guide stage by the time the guide is made, the guide is released
      // without being shown.
      if (start_->stage() != StartStage::Guide) {
        releaseGuide();
        break;
      }
      gtk_stack_add_named(GTK_STACK(stages_), guide_->widget(), "guide");
      gtk_stack_set_visible_child_name(GTK_STACK(stages_), "guide");
      break;
    case StartStage::Tabs:
      gtk_stack_set_visible_child_name(GTK_STACK(stages_), "main");
      releaseGuide();
      break;
  }
}

void MainWindow::tapTopTab(TopTab tab) {
  // The model hears of the tap first, then the tab bar and the stack follow. Any tab other than
  // Portal or Games shows the downloads page.
  model_->selectTopTab(tab, TabSource::Tap);
  topTabs_->select(static_cast<int>(tab));
  gtk_stack_set_visible_child(GTK_STACK(topStack_), tab == TopTab::Portal  ? portal_->widget()
                                                    : tab == TopTab::Games ? myGames_->widget()
                                                                           : downloads_->widget());
}

// Game and download parts open their top tab and then the part. Settings and About go through the
// menu entries. SearchWord opens Search and then the keyword screen. Guide is left to the start
// sequence.
void MainWindow::showTab(StartTab tab) {
  switch (tab) {
    case StartTab::MyGames:
      return tapTopTab(TopTab::Games);
    case StartTab::Updates:
    case StartTab::Favourites:
      tapTopTab(TopTab::Games);
      myGames_->showPart(tab == StartTab::Updates ? "updates" : "favourites");
      return;
    case StartTab::Downloads:
      return tapTopTab(TopTab::Downloads);
    case StartTab::Downloaded:
      tapTopTab(TopTab::Downloads);
      downloads_->showPart("downloaded");
      return;
    case StartTab::Settings:
      return chooseMenuEntry(MainWindowModel::MenuEntry::Settings);
    case StartTab::About:
      return chooseMenuEntry(MainWindowModel::MenuEntry::About);
    case StartTab::SearchWord:
      showTab(StartTab::Search);
      portal_->openKeywordScreen();
      return;
    case StartTab::Guide:  // the start shows it when it is due
      return;
    default:
      break;
  }
  tapTopTab(TopTab::Portal);
  // Only Recommend, Category, Ranking and Search reach this line. The cast keeps the int value, so
  // StartTab::Search (3) becomes the PortalTab whose value is 3. A tab that is already selected is
  // not tapped again.
  const auto portalTab = static_cast<PortalTab>(static_cast<int>(tab));
  if (portalTab != model_->selectedPortalTab()) portal_->tap(portalTab);
}

GtkWindow* MainWindow::windowShowing(StartTab tab) const {
  // For About, returns the last AdwAboutWindow found among the toplevels, or the main window if
  // there is none. Each item taken from the list model comes with a reference, which is dropped at
  // once.
  if (tab != StartTab::About) return window();
  GListModel* windows = gtk_window_get_toplevels();
  GtkWindow* about = window();
  for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
    auto* shown = GTK_WINDOW(g_list_model_get_item(windows, i));
    if (ADW_IS_ABOUT_WINDOW(shown)) about = shown;
    g_object_unref(shown);
  }
  return about;
}

void MainWindow::chooseMenuEntry(MainWindowModel::MenuEntry entry) {
  model_->chooseMenuEntry(static_cast<int>(entry));
}

LocalBrowser* MainWindow::topLocalBrowser() const {
  return stack_->top() ? stack_->top()->local.get() : nullptr;
}

WebBrowserPage* MainWindow::topWebBrowser() const {
  return stack_->top() ? stack_->top()->web.get() : nullptr;
}

bool MainWindow::isReady() const {
  // Ready means nothing is moving or still loading: no cross-fade, no sliding page, and the
  // visible page loaded. The guide counts as ready once it shows, and the splash never does.
  if (gtk_stack_get_transition_running(GTK_STACK(stages_))) return false;
  if (stage() == StartStage::Guide) return true;
  if (stage() != StartStage::Tabs || stack_->sliding()) return false;
  if (auto* top = stack_->top()) {
    // A local browser on top must have finished its load. A web page must have loaded with its
    // progress bar hidden. A pushed page with no browser is ready.
    if (top->local) return top->local->loaded();
    return !top->web || (top->web->loaded() && !top->web->progress().visible());
  }
  // With no page pushed, the games and downloads tabs count as ready, while the portal tab waits
  // for its selected browser.
  if (topTabs_->selected() != static_cast<int>(TopTab::Portal)) return true;
  auto* shown = portal_->browser(model_->selectedPortalTab());
  return shown && shown->loaded();
}

LocalBrowser::Navigate MainWindow::navigator() {
  // Holds the window weakly, so a browser that outlives the window drops its navigations.
  return [weak = weak_from_this()](const NavigationOutcome& outcome) {
    if (auto self = weak.lock()) self->navigate(outcome);
  };
}

void MainWindow::navigate(const NavigationOutcome& outcome) {
  using Action = NavigationOutcome::Action;
  switch (outcome.action) {
    case Action::OpenWebBrowser:
      return QXBrowser::sharedInstance().openWebBrowser(outcome.url);
    case Action::OpenLocalBrowser:
      return QXBrowser::sharedInstance().openLocalBrowser(outcome.url, outcome.type);
    case Action::OpenExternally:
      return openExternally_(outcome.url);
    case Action::OpenApplication:
      platform().launcher->openURL(outcome.url);
      return;
    case Action::None:
      return;
  }
}

void MainWindow::showLocalBrowser(const std::string& url, int type) {
  auto page = std::make_unique<StackPage>();
  page->kind = StackPage::Kind::LocalBrowser;
  page->type = type;
  page->local = std::make_unique<LocalBrowser>(navigator());
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(content), page->local->widget());
  // Only kDetailType pages get a detail bar for url. setDownloadInfo and appStateChange reach that
  // bar while the page is on top.
  if (type == kDetailType) {
    page->bar = GameDetailBar::create(*this, url);
    gtk_box_append(GTK_BOX(content), page->bar->widget());
  }
  StackPage& shown = stack_->push(std::move(page), content);
  // The callback lives in the page's own browser, so the reference it captures cannot outlive the
  // page. After each finished load, a non-empty document title replaces the page title.
  shown.local->setOnFinished([&shown] {
    auto title = shown.local->view()->title();
    if (!title.empty()) shown.setTitle(title);
  });
  shown.local->load(url);
}

void MainWindow::showWebBrowser(const std::string& url) {
  // A web page already on top is reused for the new address instead of pushing another.
  if (auto* shown = topWebBrowser()) return shown->load(url);
  auto page = std::make_unique<StackPage>();
  page->kind = StackPage::Kind::WebBrowser;
  StackPage* raw = page.get();
  page->web = std::make_unique<WebBrowserPage>(
      navigator(),
      [weak = weak_from_this(), raw] {
        auto self = weak.lock();
        // The close callback pops only while this page is on top, so a late close from a covered
        // page does nothing. raw stays valid because both callbacks live inside the page.
        if (self && self->stack_->top() == raw) self->popPage();
      },
      [raw](const std::string& title) { raw->setTitle(title); });
  GtkWidget* content = page->web->widget();
  stack_->push(std::move(page), content).web->load(url);
}

void MainWindow::setDownloadInfo(const QXDownloadRecordPtr& record) {
  // Only the detail bar of the top page hears of downloads. With no bar on top, the record is
  // dropped.
  if (auto* top = stack_->top(); top && top->bar) top->bar->setDownloadInfo(record);
}

void MainWindow::appStateChange(int state, const std::string& identifier,
                                const std::string& version) {
  if (auto* top = stack_->top(); top && top->bar)
    top->bar->appStateChange(state, identifier, version);
}

void MainWindow::setNavigationTitle(const std::string& title) {
  if (auto* top = stack_->top(); top && top->local) top->setTitle(title);
}

void MainWindow::pushPage(GtkWidget* content, const std::string& title,
                          std::function<void()> onPopped) {
  auto page = std::make_unique<StackPage>();
  page->title = title;
  page->onPopped = std::move(onPopped);
  stack_->push(std::move(page), content);
}

void MainWindow::popPage() {
  std::shared_ptr<StackPage> popped = stack_->pop();
  if (!popped) return;
  if (popped->onPopped) popped->onPopped();
  // The lists reload when a web page leaves, or when the last local browser in the stack leaves.
  // Popping a local page that uncovers the tabs reloads them; popping one that uncovers another
  // local page does not.
  const bool lastTypedBrowserLeft = popped->local && !(stack_->top() && stack_->top()->local);
  if (popped->web || lastTypedBrowserLeft) reloadAllLists();
  // What the page holds may be in one of its own handlers: it goes once that has returned.
  platform().mainQueue->post([popped] {});
}

void MainWindow::reloadAllLists() {
  myGames_->reload();
  downloads_->reload();
}

void MainWindow::noImageChanged(bool on) {
  QXBrowser::sharedInstance().flowControl(on);
  // Flow control changes first, so the four reloaded portal pages follow the new setting.
  for (PortalTab tab :
       {PortalTab::Recommend, PortalTab::Category, PortalTab::Ranking, PortalTab::Search})
    model_->reloadPortalPage(tab);
}

}  // namespace qx::gtk_host
