#pragma once
// The bar over a pair of lists: linked segment buttons in the middle, the select-all button on
// the left and the edit button on the right (either may stay hidden). Reports the user's choices
// only: setting the state from a model reports nothing.
//
// Main thread.

#include <adwaita.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/edit_marks.h"

namespace qx::gtk_host {

class SegmentBar {
 public:
  struct Actions {
    std::function<void(int segment)> chosen;
    std::function<void()> left;
    std::function<void()> right;
  };
  // The actions run while `life` lives.
  SegmentBar(const std::vector<std::string>& titles, Actions actions, std::weak_ptr<int> life);

  GtkWidget* widget() const { return bar_; }
  void select(int segment);
  // The select-all and edit buttons as the model derives them.
  void showEditButtons(const EditBarButtons& buttons);
  // A right button of its own (not the edit button), shown or not.
  void showRight(const std::string& title, bool shown);

 private:
  GtkWidget* bar_;
  GtkWidget* left_;
  GtkWidget* right_;
  std::vector<GtkWidget*> segments_;
  std::shared_ptr<bool> quiet_ = std::make_shared<bool>(false);
};

// A foot bar with these buttons, hidden until revealed.
GtkWidget* footBar(const std::vector<GtkWidget*>& buttons);
void revealFootBar(GtkWidget* bar, bool revealed, bool enabled);

}  // namespace qx::gtk_host
