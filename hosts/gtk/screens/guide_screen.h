#pragma once
// The first-launch guide: the pictures paged horizontally, the slider over the bottom band and
// the go button. It ends (once) on the go button, the bottom band, a tap on the last picture, or
// a drag let go at or beyond the last picture; the model records where it was left.
//
// Main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/gtk/screens/screen_base.h"
#include "screens/guide_model.h"

namespace qx::gtk_host {

class GuideScreen final : public ScreenBase {
 public:
  GuideScreen(const std::vector<std::string>& pictures, std::function<void()> done);
  ~GuideScreen() override;

 private:
  // Where a press on the pictures began: the pointer's x and the carousel's position.
  struct Press {
    double x = 0;
    double position = 0;
  };

  GtkWidget* bottomBand();
  void watchDrags();
  void pointerEvent(GdkEvent* event);
  void pageChanged();
  void end();

  GuideModel model_;
  std::function<void()> done_;
  GtkWidget* carousel_ = nullptr;
  GtkWidget* slider_ = nullptr;
  AdwAnimation* slide_ = nullptr;
  GtkEventController* pointer_ = nullptr;  // owned by the carousel
  std::optional<Press> press_;
};

}  // namespace qx::gtk_host
