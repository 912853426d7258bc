/*
 * Builds the notice layer: a GtkOverlay inserted between the toast overlay and its child, carrying
 * a status band revealer and a progress box revealer that placeChild positions. Each of the three
 * models gets a changed callback that redraws its part, and every part is drawn once at
 * construction. A floating notice becomes an AdwToast with no timeout, replaced on each change.
 * When the overlay widget is destroyed the callbacks are cleared so the models stop reaching the
 * layer; the destructor clears them too and drops the held toast.
 */
#include "hosts/gtk/notice_layer.h"

#include <algorithm>
#include <cmath>

#include "hosts/gtk/style_sheet.h"

namespace qx::gtk_host {
namespace {

// Seconds to milliseconds, truncated: 0.25 gives 250.
constexpr guint ms(double seconds) { return static_cast<guint>(seconds * 1000); }

constexpr const char* kNoticeStyle =
    ".kestrix-status-band { background: black; color: white;"
    " font-size: 12px; min-height: 20px; }"
    ".kestrix-progress { background: rgba(0, 0, 0, 0.8);"
    " color: white; border-radius: 10px; padding: 12px 18px; }";

GtkWidget* revealerOf(GtkWidget* child, GtkAlign valign) {
  GtkWidget* revealer = gtk_revealer_new();
  gtk_revealer_set_child(GTK_REVEALER(revealer), child);
  gtk_widget_set_valign(revealer, valign);
  gtk_widget_set_can_target(revealer, FALSE);  // touches reach the screen under it
  return revealer;
}

GtkWidget* plainLabel() {
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  return label;
}

}  // namespace

NoticeLayer::NoticeLayer(AdwToastOverlay* toasts, StatusBand& band, FloatingNotice& floating,
                         ProgressOverlay& progress)
    : toasts_(toasts), bandModel_(band), floatingModel_(floating), progressModel_(progress) {
  // Supplies the colours and shapes behind the two CSS classes added to the band label and the
  // progress box below.
  addStyleSheet(kNoticeStyle);
  bandLabel_ = plainLabel();
  gtk_widget_add_css_class(bandLabel_, "kestrix-status-band");
  band_ = revealerOf(bandLabel_, GTK_ALIGN_START);

  spinner_ = gtk_spinner_new();
  progressLabel_ = plainLabel();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_add_css_class(box, "kestrix-progress");
  gtk_box_append(GTK_BOX(box), spinner_);
  gtk_box_append(GTK_BOX(box), progressLabel_);
  progress_ = revealerOf(box, GTK_ALIGN_START);
  gtk_widget_set_halign(progress_, GTK_ALIGN_CENTER);
  gtk_revealer_set_transition_type(GTK_REVEALER(progress_), GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
  gtk_revealer_set_transition_duration(GTK_REVEALER(progress_), ms(ProgressOverlay::kFadeSeconds));

  GtkWidget* layer = root_ = gtk_overlay_new();
  // The current child is referenced before being unset so it survives leaving the toast overlay
  // and can move into the layer.
  if (GtkWidget* content = adw_toast_overlay_get_child(toasts)) {
    g_object_ref(content);
    adw_toast_overlay_set_child(toasts, nullptr);
    gtk_overlay_set_child(GTK_OVERLAY(layer), content);
    g_object_unref(content);
  }
  gtk_overlay_add_overlay(GTK_OVERLAY(layer), band_);
  gtk_overlay_add_overlay(GTK_OVERLAY(layer), progress_);
  // get-child-position lets placeChild set the band's and the box's rectangles instead of the
  // overlay's alignment.
  g_signal_connect(layer, "get-child-position", G_CALLBACK(placeChild), this);
  adw_toast_overlay_set_child(toasts, layer);

  g_signal_connect(layer, "destroy", G_CALLBACK(onDestroyed), this);
  band.changed = [this] { drawBand(); };
  floating.changed = [this] { drawFloating(); };
  progress.changed = [this] { drawProgress(); };
  drawBand();
  drawFloating();
  drawProgress();
}

NoticeLayer::~NoticeLayer() {
  // Handlers are disconnected only while the overlay still exists; after destroy root_ is null.
  if (root_) g_signal_handlers_disconnect_by_data(root_, this);
  detach();
  if (toast_) g_object_unref(toast_);
}

void NoticeLayer::detach() {
  bandModel_.changed = nullptr;
  floatingModel_.changed = nullptr;
  progressModel_.changed = nullptr;
}

void NoticeLayer::onDestroyed(GtkWidget*, gpointer self) {
  auto* layer = static_cast<NoticeLayer*>(self);
  layer->root_ = nullptr;
  layer->detach();
}

void NoticeLayer::drawBand() {
  using Phase = StatusBand::Phase;
  auto* revealer = GTK_REVEALER(band_);
  const Phase phase = bandModel_.phase();
  gtk_label_set_text(GTK_LABEL(bandLabel_), bandModel_.text().c_str());
  // The transition is chosen before the reveal changes, so widening slides down and fading out
  // crossfades; other phases keep the last transition.
  if (phase == Phase::Widening) {
    gtk_revealer_set_transition_type(revealer, GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    gtk_revealer_set_transition_duration(revealer, ms(StatusBand::kWidenSeconds));
  } else if (phase == Phase::FadingOut) {
    gtk_revealer_set_transition_type(revealer, GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
    gtk_revealer_set_transition_duration(revealer, ms(StatusBand::kFadeSeconds));
  }
  gtk_revealer_set_reveal_child(revealer, phase == Phase::Widening || phase == Phase::Showing);
}

void NoticeLayer::drawFloating() {
  // Any earlier toast is dismissed first, so at most one floating notice shows; a model that is
  // not shown leaves none.
  if (toast_) {
    adw_toast_dismiss(toast_);
    g_object_unref(toast_);
    toast_ = nullptr;
  }
  if (!floatingModel_.shown()) return;
  GtkWidget* title = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  const bool ok = floatingModel_.icon() == FloatingNotice::Icon::Ok;
  gtk_box_append(GTK_BOX(title), gtk_image_new_from_icon_name(ok ? "object-select-symbolic"
                                                                 : "dialog-error-symbolic"));
  gtk_box_append(GTK_BOX(title), gtk_label_new(floatingModel_.text().c_str()));
  toast_ = adw_toast_new("");
  adw_toast_set_custom_title(toast_, title);
  adw_toast_set_timeout(toast_, 0);  // the model's timer takes it away
  adw_toast_set_priority(toast_, ADW_TOAST_PRIORITY_HIGH);
  g_object_ref(toast_);  // the overlay takes the first reference
  adw_toast_overlay_add_toast(toasts_, toast_);
}

void NoticeLayer::drawProgress() {
  const bool spinning = progressModel_.spinner();
  gtk_label_set_text(GTK_LABEL(progressLabel_), progressModel_.text().c_str());
  gtk_widget_set_visible(spinner_, spinning);
  gtk_spinner_set_spinning(GTK_SPINNER(spinner_), spinning);
  gtk_revealer_set_reveal_child(GTK_REVEALER(progress_),
                                progressModel_.phase() == ProgressOverlay::Phase::Shown);
  // placeChild reads the model's height fraction, so the parent must reallocate for the box to
  // move.
  gtk_widget_queue_allocate(gtk_widget_get_parent(progress_));
}

gboolean NoticeLayer::placeChild(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* where,
                                 gpointer data) {
  auto* self = static_cast<NoticeLayer*>(data);
  const int width = gtk_widget_get_width(GTK_WIDGET(overlay));
  const int height = gtk_widget_get_height(GTK_WIDGET(overlay));
  const bool band = child == self->band_;
  int naturalWidth = 0, naturalHeight = 0;
  gtk_widget_measure(child, GTK_ORIENTATION_HORIZONTAL, -1, nullptr, &naturalWidth, nullptr,
                     nullptr);
  // The band spans the whole width; the box takes its natural width but leaves at least 20 pixels
  // each side, so in a 360-wide window a 400-wide box gets 320.
  const int childWidth = band ? width : std::min(naturalWidth, width - 40);
  gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, childWidth, nullptr, &naturalHeight, nullptr,
                     nullptr);
  if (band) {
    *where = {0, 0, width, naturalHeight};
  } else {
    // The box is centred vertically on the model's height fraction, clamped at the top: fraction
    // 0.5 of height 640 gives 320, so a 40-high box starts at 300.
    const double centre = self->progressModel_.heightFraction() * height;
    *where = {(width - childWidth) / 2,
              std::max(0, static_cast<int>(std::lround(centre)) - naturalHeight / 2), childWidth,
              naturalHeight};
  }
  // TRUE tells the overlay the rectangle has been set.
  return TRUE;
}

}  // namespace qx::gtk_host
