#include "hosts/gtk/game_detail_bar.h"

namespace qx::gtk_host {
namespace {

// Until the bar is drawn: an empty bar.
class EmptyDetailBar final : public GameDetailBar {
 public:
  EmptyDetailBar() : bar_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)) { g_object_ref_sink(bar_); }
  ~EmptyDetailBar() override { g_object_unref(bar_); }
  GtkWidget* widget() override { return bar_; }
  void setDownloadInfo(const QXDownloadRecordPtr&) override {}
  void appStateChange(int, const std::string&, const std::string&) override {}

 private:
  GtkWidget* bar_;
};

}  // namespace

std::unique_ptr<GameDetailBar> GameDetailBar::create(ScreenHost&, const std::string&) {
  return std::make_unique<EmptyDetailBar>();
}

}  // namespace qx::gtk_host
