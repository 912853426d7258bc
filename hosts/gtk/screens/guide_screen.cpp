#include "hosts/gtk/screens/guide_screen.h"

#include <cmath>
#include <filesystem>

#include "hosts/gtk/screen_host.h"
#include "hosts/gtk/screens/widgets.h"
#include "net/zanbo_util.h"

namespace qx::gtk_host {
namespace {

constexpr int kBandHeight = 64;
constexpr int kSliderHeight = 4;
constexpr guint kSlideMs = 500;

void placeSlider(double x, gpointer slider) {
  gtk_widget_set_margin_start(GTK_WIDGET(slider), static_cast<int>(std::lround(x)));
}

// A picture of the guide's icon directory, or nothing when the file is missing.
GtkWidget* guideIcon(const char* name) {
  std::filesystem::path path = QXZanboUtil::getLocalPageGuideIconDir() + name;
  if (!std::filesystem::is_regular_file(path)) return nullptr;
  GtkWidget* picture = gtk_picture_new_for_filename(path.c_str());
  gtk_picture_set_content_fit(GTK_PICTURE(picture), GTK_CONTENT_FIT_FILL);
  return picture;
}

}  // namespace

GuideScreen::GuideScreen(const std::vector<std::string>& pictures, std::function<void()> done)
    : model_(pictures), done_(std::move(done)) {
  installScreenStyles();
  carousel_ = adw_carousel_new();
  gtk_widget_set_hexpand(carousel_, TRUE);
  gtk_widget_set_vexpand(carousel_, TRUE);
  for (const std::string& page : model_.pages()) {
    GtkWidget* picture = gtk_picture_new_for_filename(page.c_str());
    gtk_picture_set_content_fit(GTK_PICTURE(picture), GTK_CONTENT_FIT_COVER);
    gtk_widget_set_hexpand(picture, TRUE);
    gtk_widget_set_vexpand(picture, TRUE);
    adw_carousel_append(ADW_CAROUSEL(carousel_), picture);
  }
  on(carousel_, "page-changed", [this] { pageChanged(); });
  GtkGesture* tap = gtk_gesture_click_new();
  on(tap, "released", [this] {
    if (model_.current() + 1 >= model_.pages().size()) end();
  });
  gtk_widget_add_controller(carousel_, GTK_EVENT_CONTROLLER(tap));

  GtkWidget* root = gtk_overlay_new();
  if (GtkWidget* background = guideIcon("/userguide_bg@2x.png")) {
    gtk_overlay_set_child(GTK_OVERLAY(root), background);
    gtk_overlay_add_overlay(GTK_OVERLAY(root), carousel_);
  } else {
    gtk_overlay_set_child(GTK_OVERLAY(root), carousel_);
  }
  gtk_overlay_add_overlay(GTK_OVERLAY(root), bottomBand());
  setRoot(root);
  slide_ = adw_timed_animation_new(
      slider_, 0, 0, kSlideMs, adw_callback_animation_target_new(placeSlider, slider_, nullptr));
}

GuideScreen::~GuideScreen() { g_object_unref(slide_); }

GtkWidget* GuideScreen::bottomBand() {
  const int pages = std::max<int>(1, static_cast<int>(model_.pages().size()));
  slider_ = guideIcon("/userguide_slide@2x.png");
  if (!slider_) {
    slider_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(slider_, "guide-slider");
  }
  gtk_widget_set_size_request(slider_, kPhoneWidth / pages, kSliderHeight);
  gtk_widget_set_halign(slider_, GTK_ALIGN_START);

  GtkWidget* go = gtk_button_new();
  if (GtkWidget* arrow = guideIcon("/userguide_icon_Arrow@2x.png"))
    gtk_button_set_child(GTK_BUTTON(go), arrow);
  else
    gtk_button_set_icon_name(GTK_BUTTON(go), "go-next-symbolic");
  gtk_widget_add_css_class(go, "flat");
  gtk_accessible_update_property(GTK_ACCESSIBLE(go), GTK_ACCESSIBLE_PROPERTY_LABEL, "开始", -1);
  gtk_widget_set_halign(go, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(go, GTK_ALIGN_CENTER);
  on(go, "clicked", [this] { end(); });

  GtkWidget* band = gtk_overlay_new();
  gtk_widget_set_size_request(band, -1, kBandHeight);
  if (GtkWidget* background = guideIcon("/userguide_bottom_bg@2x.png"))
    gtk_overlay_set_child(GTK_OVERLAY(band), background);
  else
    gtk_widget_add_css_class(band, "guide-band");
  gtk_overlay_add_overlay(GTK_OVERLAY(band), go);
  GtkGesture* tap = gtk_gesture_click_new();
  on(tap, "released", [this] { end(); });
  gtk_widget_add_controller(band, GTK_EVENT_CONTROLLER(tap));

  GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_valign(bottom, GTK_ALIGN_END);
  gtk_box_append(GTK_BOX(bottom), slider_);
  gtk_box_append(GTK_BOX(bottom), band);
  return bottom;
}

void GuideScreen::pageChanged() {
  double position = adw_carousel_get_position(ADW_CAROUSEL(carousel_));
  model_.showPage(static_cast<std::size_t>(std::lround(std::max(0.0, position))));
  int width = gtk_widget_get_width(widget());
  auto* slide = ADW_TIMED_ANIMATION(slide_);
  adw_timed_animation_set_value_from(slide, gtk_widget_get_margin_start(slider_));
  adw_timed_animation_set_value_to(slide, model_.sliderX(width > 0 ? width : kPhoneWidth));
  adw_animation_play(slide_);
}

void GuideScreen::end() {
  if (!done_) return;
  model_.end();
  auto done = std::move(done_);
  done_ = nullptr;
  done();
}

}  // namespace qx::gtk_host
