/*
 * Builds the game-detail bottom bar as an action bar, with favourite at the start, share at the
 * end and, in the centre, a stack showing either the main button or pause. Each button triggers an
 * action in a "detail" group inserted on the bar, and disabling an action is how its button greys
 * out. The actions call GameDetailModel methods, except share, which copies the model's text to
 * the clipboard. model_.changed is set to draw, which reads label, style, enabling and the
 * favourite star back from the model. Download records and package state changes from the browser
 * screen go straight to the model.
 */
#include "hosts/gtk/game_detail_bar.h"

#include <adwaita.h>

#include "platform/platform.h"
#include "screens/game_detail_model.h"

namespace qx::gtk_host {
namespace {

// Width request shared by the main and pause buttons.
constexpr int kMainButtonWidth = 196;
constexpr const char* kShareCopied = "分享内容已复制，粘贴给好友吧";

// Flat button with icon and label; the widget name is how the buttons can be found, and the label
// is also set as the accessible label.
GtkWidget* iconButton(const char* name, const char* icon, const char* label) {
  GtkWidget* content = adw_button_content_new();
  adw_button_content_set_icon_name(ADW_BUTTON_CONTENT(content), icon);
  adw_button_content_set_label(ADW_BUTTON_CONTENT(content), label);
  GtkWidget* button = gtk_button_new();
  gtk_widget_set_name(button, name);
  gtk_button_set_child(GTK_BUTTON(button), content);
  gtk_widget_add_css_class(button, "flat");
  gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, label, -1);
  return button;
}

// Text buttons take the shared width and keep their natural height (-1).
GtkWidget* textButton(const char* name, const char* title) {
  GtkWidget* button = gtk_button_new_with_label(title);
  gtk_widget_set_name(button, name);
  gtk_widget_set_size_request(button, kMainButtonWidth, -1);
  return button;
}

// Favourite, the main button with pause in its place, and share, over the detail screen's model.
class DetailBar final : public GameDetailBar {
 public:
  DetailBar(ScreenHost& host, const std::string& pageUrl) : host_(host), model_(pageUrl) {
    bar_ = gtk_action_bar_new();
    // Sunk into a reference of our own, so the bar outlives removal from its parent; it is
    // released in the destructor.
    g_object_ref_sink(bar_);
    favorite_ = iconButton("favorite", "non-starred-symbolic", "收藏");
    share_ = iconButton("share", "send-to-symbolic", "分享");
    // Starts with an empty label; the draw at the end of the constructor sets it.
    main_ = textButton("main", "");
    pause_ = textButton("pause", GameDetailModel::kPauseTitle);
    place_ = gtk_stack_new();
    gtk_stack_add_named(GTK_STACK(place_), main_, "main");
    gtk_stack_add_named(GTK_STACK(place_), pause_, "pause");
    gtk_action_bar_pack_start(GTK_ACTION_BAR(bar_), favorite_);
    gtk_action_bar_set_center_widget(GTK_ACTION_BAR(bar_), place_);
    gtk_action_bar_pack_end(GTK_ACTION_BAR(bar_), share_);
    // The actions need bar_ and the buttons, so they are inserted only after all are made.
    insertActions();
    // Addresses the model opens outside go to the desktop's URI handler, with the host's window as
    // parent.
    model_.openWithSystem = [this](const std::string& url) {
      gtk_show_uri(host_.window(), url.c_str(), GDK_CURRENT_TIME);
    };
    // Set before the first draw, so every later model change redraws.
    model_.changed = [this] { draw(); };
    draw();
  }
  ~DetailBar() override {
    gtk_widget_insert_action_group(bar_, "detail", nullptr);  // the actions call back into us
    g_object_unref(actions_);
    g_object_unref(bar_);
  }

  GtkWidget* widget() override { return bar_; }
  void setDownloadInfo(const QXDownloadRecordPtr& record) override {
    model_.setDownloadInfo(record);
  }
  void appStateChange(int state, const std::string& identifier,
                      const std::string& version) override {
    model_.appStateChange(state, identifier, version);
  }

 private:
  // The buttons trigger the bar's actions ("detail.main" …), which also carry their enabling.
  void insertActions() {
    // Static table without parameters or state; per-bar state arrives as the `this` passed as user
    // data just below.
    static const GActionEntry entries[] = {
        {"favorite", run<&GameDetailModel::toggleFavorite>, nullptr, nullptr, nullptr, {}},
        {"main", run<&GameDetailModel::pressMain>, nullptr, nullptr, nullptr, {}},
        {"pause", run<&GameDetailModel::pressPause>, nullptr, nullptr, nullptr, {}},
        {"share", onShare, nullptr, nullptr, nullptr, {}},
    };
    actions_ = g_simple_action_group_new();
    g_action_map_add_action_entries(G_ACTION_MAP(actions_), entries, G_N_ELEMENTS(entries), this);
    // Inserted under the prefix "detail", so the buttons' action names are "detail.<entry name>".
    gtk_widget_insert_action_group(bar_, "detail", G_ACTION_GROUP(actions_));
    for (auto [button, action] : {std::pair{favorite_, "detail.favorite"},
                                  {main_, "detail.main"},
                                  {pause_, "detail.pause"},
                                  {share_, "detail.share"}})
      gtk_actionable_set_action_name(GTK_ACTIONABLE(button), action);
  }
  // One activate handler per model method, chosen at compile time:
  // run<&GameDetailModel::pressMain> calls model_.pressMain() on the bar passed as user data.
  template <void (GameDetailModel::*press)()>
  static void run(GSimpleAction*, GVariant*, gpointer self) {
    (static_cast<DetailBar*>(self)->model_.*press)();
  }
  static void onShare(GSimpleAction*, GVariant*, gpointer self) {
    static_cast<DetailBar*>(self)->share();
  }
  // Looks the action up by bare name, since the map is the group itself; a disabled action makes
  // its button insensitive.
  void enable(const char* action, bool on) {
    g_simple_action_set_enabled(
        G_SIMPLE_ACTION(g_action_map_lookup_action(G_ACTION_MAP(actions_), action)), on);
  }

  void draw() {
    const auto button = model_.mainButton();
    gtk_button_set_label(GTK_BUTTON(main_), button.title.c_str());
    enable("main", button.enabled);
    // Both style classes are cleared first, so going from Accent to Done keeps no old class; any
    // other style leaves the default look.
    gtk_widget_remove_css_class(main_, "suggested-action");
    gtk_widget_remove_css_class(main_, "flat");
    if (button.style == GameDetailModel::Style::Accent)
      gtk_widget_add_css_class(main_, "suggested-action");
    if (button.style == GameDetailModel::Style::Done) gtk_widget_add_css_class(main_, "flat");
    // Pause takes the main button's place whenever the model says it is shown.
    gtk_stack_set_visible_child(GTK_STACK(place_), model_.pauseShown() ? pause_ : main_);

    enable("favorite", model_.favoriteEnabled());
    // The pressed state tells screen readers whether the favourite is on; the icon below shows the
    // same.
    gtk_accessible_update_state(
        GTK_ACCESSIBLE(favorite_), GTK_ACCESSIBLE_STATE_PRESSED,
        model_.favoriteSelected() ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE,
        -1);
    adw_button_content_set_icon_name(
        ADW_BUTTON_CONTENT(gtk_button_get_child(GTK_BUTTON(favorite_))),
        model_.favoriteSelected() ? "starred-symbolic" : "non-starred-symbolic");
    enable("share", model_.shareEnabled());
  }

  // No text messages on a desktop: the text goes to the clipboard.
  void share() {
    const std::string text = model_.share();
    // On the desktop, sharing copies the model's text to the bar's clipboard, then confirms with a
    // floating notice.
    gdk_clipboard_set_text(gtk_widget_get_clipboard(bar_), text.c_str());
    platform().notices->floatingOk(kShareCopied);
  }

  ScreenHost& host_;
  GameDetailModel model_;
  GtkWidget* bar_;
  GtkWidget* favorite_;
  GtkWidget* share_;
  GtkWidget* main_;
  GtkWidget* pause_;
  GtkWidget* place_;
  GSimpleActionGroup* actions_ = nullptr;
};

}  // namespace

// DetailBar stays hidden; the caller owns it through the interface.
std::unique_ptr<GameDetailBar> GameDetailBar::create(ScreenHost& host, const std::string& pageUrl) {
  return std::make_unique<DetailBar>(host, pageUrl);
}

}  // namespace qx::gtk_host
