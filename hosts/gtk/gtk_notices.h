#pragma once
// Notices of the desktop client: status-bar texts, floating notices and progress texts as toasts
// over the window, alerts as message dialogs whose two buttons run the alert's blocks. Notices
// that come before the window exists wait for it. Main thread (the core posts notices there).

#include <adwaita.h>

#include <string>
#include <vector>

#include "platform/notices.h"

namespace qx::gtk_host {

class GtkNotices final : public Notices {
 public:
  void attach(GtkWindow* window, AdwToastOverlay* overlay);

  void statusBar(const std::string& text, double seconds) override;
  void floatingOk(const std::string& text) override { toast(text, 2); }
  void floatingError(const std::string& text) override { toast(text, 2); }
  void alert(Alert alert) override;
  void showProgress(const std::string& text) override { toast(text, 2); }
  void hideProgress() override {}

 private:
  void toast(const std::string& text, double seconds);

  GtkWindow* window_ = nullptr;
  AdwToastOverlay* overlay_ = nullptr;
  std::vector<std::pair<std::string, double>> waiting_;
};

}  // namespace qx::gtk_host
