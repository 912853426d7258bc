#pragma once
// The keyword screen of search: the field (focused when shown), the recent words with
// "清空历史记录", suggestions as the model gives them, and the cancel button. A keyword chosen
// or entered is stored in the history by the model before the screen leaves and hands it on.
//
// Main thread.

#include <functional>
#include <string>

#include "hosts/gtk/screen_host.h"
#include "hosts/gtk/screens/screen_base.h"
#include "screens/search_model.h"

namespace qx::gtk_host {

class SearchWordScreen final : public ScreenBase {
 public:
  SearchWordScreen(ScreenHost& host, std::function<void(const std::string& keyword)> chosen);
  ~SearchWordScreen() override;

 private:
  void render();
  void choose(const std::string& text);
  void leave(const std::optional<std::string>& keyword);

  ScreenHost& host_;
  std::function<void(const std::string&)> chosen_;
  SearchModel model_;
  GtkWidget* entry_ = nullptr;
  GtkWidget* list_ = nullptr;
};

}  // namespace qx::gtk_host
