#pragma once
// The first-launch guide: the pictures paged horizontally, the slider over the bottom band and
// the go button. It ends (once) on the go button, the bottom band, or a tap on the last picture;
// the model records where it was left.
//
// Main thread.

#include <functional>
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
  GtkWidget* bottomBand();
  void pageChanged();
  void end();

  GuideModel model_;
  std::function<void()> done_;
  GtkWidget* carousel_ = nullptr;
  GtkWidget* slider_ = nullptr;
  AdwAnimation* slide_ = nullptr;
};

}  // namespace qx::gtk_host
