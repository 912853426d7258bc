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
constexpr int kArrowSide = 44;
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

// A piece of the guide at the given size (-1: as large as given), whatever the size of its
// picture; the style class shows where the picture is missing.
GtkWidget* guidePiece(GtkWidget* picture, const char* styleClass, int width, int height) {
  GtkWidget* size = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_size_request(size, width, height);
  GtkWidget* piece = gtk_overlay_new();
  if (styleClass) gtk_widget_add_css_class(piece, styleClass);
  gtk_overlay_set_child(GTK_OVERLAY(piece), size);
  // An overlay is as large as its main child: the picture is only laid over it.
  if (picture) gtk_overlay_add_overlay(GTK_OVERLAY(piece), picture);
  return piece;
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
  watchDrags();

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

GuideScreen::~GuideScreen() {
  // The carousel, and with it the controller, may outlive the screen.
  g_signal_handlers_disconnect_by_data(pointer_, this);
  g_object_unref(slide_);
}

GtkWidget* GuideScreen::bottomBand() {
  const int pages = std::max<int>(1, static_cast<int>(model_.pages().size()));
  slider_ = guidePiece(guideIcon("/userguide_slide@2x.png"), "guide-slider", kPhoneWidth / pages,
                       kSliderHeight);
  gtk_widget_set_halign(slider_, GTK_ALIGN_START);

  GtkWidget* go = gtk_button_new();
  if (GtkWidget* arrow = guideIcon("/userguide_icon_Arrow@2x.png"))
    gtk_button_set_child(GTK_BUTTON(go), guidePiece(arrow, nullptr, kArrowSide, kArrowSide));
  else
    gtk_button_set_icon_name(GTK_BUTTON(go), "go-next-symbolic");
  gtk_widget_add_css_class(go, "flat");
  gtk_accessible_update_property(GTK_ACCESSIBLE(go), GTK_ACCESSIBLE_PROPERTY_LABEL, "开始", -1);
  gtk_widget_set_halign(go, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(go, GTK_ALIGN_CENTER);
  on(go, "clicked", [this] { end(); });

  GtkWidget* band =
      guidePiece(guideIcon("/userguide_bottom_bg@2x.png"), "guide-band", -1, kBandHeight);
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

// The carousel keeps its position within the pages and tells nothing when a drag ends, so the
// offset the finger reached is worked out from the press and the release. A legacy controller
// still sees the events that the carousel's own swipe gesture has claimed.
void GuideScreen::watchDrags() {
  GtkEventController* pointer = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(pointer, GTK_PHASE_CAPTURE);
  g_signal_connect(pointer, "event",
                   G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer self) {
                     static_cast<GuideScreen*>(self)->pointerEvent(event);
                     return gboolean{GDK_EVENT_PROPAGATE};
                   }),
                   this);
  gtk_widget_add_controller(carousel_, pointer);
  pointer_ = pointer;
}

void GuideScreen::pointerEvent(GdkEvent* event) {
  const GdkEventType type = gdk_event_get_event_type(event);
  const bool pressed = type == GDK_BUTTON_PRESS || type == GDK_TOUCH_BEGIN;
  const bool released = type == GDK_BUTTON_RELEASE || type == GDK_TOUCH_END;
  double x = 0, y = 0;
  if ((!pressed && !released) || !gdk_event_get_position(event, &x, &y)) return;
  if (pressed) {
    press_ = Press{x, adw_carousel_get_position(ADW_CAROUSEL(carousel_))};
    return;
  }
  if (!press_) return;
  const double width = gtk_widget_get_width(carousel_);
  // Pages follow the finger: moving it left scrolls them on (right, in a right-to-left layout).
  const double moved =
      gtk_widget_get_direction(carousel_) == GTK_TEXT_DIR_RTL ? x - press_->x : press_->x - x;
  const double offset = press_->position * width + moved;
  press_.reset();
  if (model_.dragEnded(offset, width)) end();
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
