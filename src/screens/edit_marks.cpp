/*
 * Implements one list's mark set and select-all flag, and derives the segment bar's buttons from
 * them.
 */
#include "screens/edit_marks.h"

#include <algorithm>

namespace qx {

void EditMarks::setEditing(bool on) {
  editing_ = on;
  if (!on) setSelectAll(false, {});
}

void EditMarks::setSelectAll(bool on, const std::vector<std::string>& markable) {
  selectAll_ = on;
  marked_.clear();
  if (on) marked_.insert(markable.begin(), markable.end());
}

bool EditMarks::toggle(const std::string& key) {
  // Empty keys are refused; a key is flipped by first trying to erase it and inserting it only if
  // it was absent.
  if (!editing_ || key.empty()) return false;
  if (!marked_.erase(key)) marked_.insert(key);
  return true;
}

void EditMarks::retain(const std::vector<std::string>& present) {
  std::erase_if(marked_, [&present](const std::string& key) {
    return std::find(present.begin(), present.end(), key) == present.end();
  });
}

EditBarButtons deriveEditBar(bool hasRows, EditMarks& marks) {
  EditBarButtons bar;
  // With no rows, every button stays hidden and edit mode is switched off as a side effect.
  if (!hasRows) {
    marks.setEditing(false);
    return bar;
  }
  bar.editShown = true;
  if (marks.editing()) {
    bar.editSelected = true;
    bar.selectAllShown = true;
    bar.selectAllSelected = marks.selectAll();
  }
  return bar;
}

}  // namespace qx
