#include "hosts/gtk/native_screens.h"

#include <adwaita.h>

namespace qx::gtk_host {
namespace {

// Until the screen is drawn: a status page that says so.
class PlaceholderScreen final : public NativeScreen {
 public:
  explicit PlaceholderScreen(const char* title) : page_(adw_status_page_new()) {
    g_object_ref_sink(page_);
    adw_status_page_set_title(ADW_STATUS_PAGE(page_), title);
    adw_status_page_set_description(ADW_STATUS_PAGE(page_), "此页面即将推出");
  }
  ~PlaceholderScreen() override { g_object_unref(page_); }
  GtkWidget* widget() override { return page_; }

 private:
  GtkWidget* page_;
};

}  // namespace

std::unique_ptr<NativeScreen> makeMyGamesScreen(ScreenHost&) {
  return std::make_unique<PlaceholderScreen>("我的游戏");
}

std::unique_ptr<NativeScreen> makeDownloadManagerScreen(ScreenHost&) {
  return std::make_unique<PlaceholderScreen>("下载管理");
}

std::unique_ptr<NativeScreen> makeSettingsScreen(ScreenHost&, std::function<void(bool)>) {
  return std::make_unique<PlaceholderScreen>("设置");
}

void presentAboutWindow(GtkWindow*) {}

std::unique_ptr<NativeScreen> makeGuideScreen(std::vector<std::string>,
                                              std::function<void()> done) {
  if (done) done();
  return std::make_unique<PlaceholderScreen>("");
}

std::unique_ptr<NativeScreen> makeSearchWordScreen(ScreenHost&,
                                                   std::function<void(const std::string&)>) {
  return std::make_unique<PlaceholderScreen>("搜索");
}

}  // namespace qx::gtk_host
