#include "hosts/gtk/game_detail_bar.h"

#include <adwaita.h>

#include "platform/platform.h"
#include "screens/game_detail_model.h"

namespace qx::gtk_host {
namespace {

constexpr int kMainButtonWidth = 196;
constexpr const char* kShareCopied = "分享内容已复制，粘贴给好友吧";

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
    g_object_ref_sink(bar_);
    favorite_ = iconButton("favorite", "non-starred-symbolic", "收藏");
    share_ = iconButton("share", "send-to-symbolic", "分享");
    main_ = textButton("main", "");
    pause_ = textButton("pause", GameDetailModel::kPauseTitle);
    place_ = gtk_stack_new();
    gtk_stack_add_named(GTK_STACK(place_), main_, "main");
    gtk_stack_add_named(GTK_STACK(place_), pause_, "pause");
    gtk_action_bar_pack_start(GTK_ACTION_BAR(bar_), favorite_);
    gtk_action_bar_set_center_widget(GTK_ACTION_BAR(bar_), place_);
    gtk_action_bar_pack_end(GTK_ACTION_BAR(bar_), share_);
    g_signal_connect(favorite_, "clicked", G_CALLBACK(onFavorite), this);
    g_signal_connect(main_, "clicked", G_CALLBACK(onMain), this);
    g_signal_connect(pause_, "clicked", G_CALLBACK(onPause), this);
    g_signal_connect(share_, "clicked", G_CALLBACK(onShare), this);
    model_.openWithSystem = [this](const std::string& url) {
      gtk_show_uri(host_.window(), url.c_str(), GDK_CURRENT_TIME);
    };
    model_.changed = [this] { draw(); };
    draw();
  }
  ~DetailBar() override {
    for (GtkWidget* button : {favorite_, main_, pause_, share_})
      g_signal_handlers_disconnect_by_data(button, this);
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
  static void onFavorite(GtkButton*, gpointer self) {
    static_cast<DetailBar*>(self)->model_.toggleFavorite();
  }
  static void onMain(GtkButton*, gpointer self) {
    static_cast<DetailBar*>(self)->model_.pressMain();
  }
  static void onPause(GtkButton*, gpointer self) {
    static_cast<DetailBar*>(self)->model_.pressPause();
  }
  static void onShare(GtkButton*, gpointer self) { static_cast<DetailBar*>(self)->share(); }

  void draw() {
    const auto button = model_.mainButton();
    gtk_button_set_label(GTK_BUTTON(main_), button.title.c_str());
    gtk_widget_set_sensitive(main_, button.enabled);
    gtk_widget_remove_css_class(main_, "suggested-action");
    gtk_widget_remove_css_class(main_, "flat");
    if (button.style == GameDetailModel::Style::Accent)
      gtk_widget_add_css_class(main_, "suggested-action");
    if (button.style == GameDetailModel::Style::Done) gtk_widget_add_css_class(main_, "flat");
    gtk_stack_set_visible_child(GTK_STACK(place_), model_.pauseShown() ? pause_ : main_);

    gtk_widget_set_sensitive(favorite_, model_.favoriteEnabled());
    gtk_accessible_update_state(
        GTK_ACCESSIBLE(favorite_), GTK_ACCESSIBLE_STATE_PRESSED,
        model_.favoriteSelected() ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE,
        -1);
    adw_button_content_set_icon_name(
        ADW_BUTTON_CONTENT(gtk_button_get_child(GTK_BUTTON(favorite_))),
        model_.favoriteSelected() ? "starred-symbolic" : "non-starred-symbolic");
    gtk_widget_set_sensitive(share_, model_.shareEnabled());
  }

  // No text messages on a desktop: the text goes to the clipboard.
  void share() {
    const std::string text = model_.share();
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
};

}  // namespace

std::unique_ptr<GameDetailBar> GameDetailBar::create(ScreenHost& host, const std::string& pageUrl) {
  return std::make_unique<DetailBar>(host, pageUrl);
}

}  // namespace qx::gtk_host
