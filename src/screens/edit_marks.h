#pragma once
// The edit mode of one list and the rows marked in it. Marks are keyed by the entry's identity
// (a gameID, a url, a server game id), never by row position: engine callbacks delete rows while
// marks exist, and a position would then name another entry.
//
// Threads: main queue, like the screen that owns it.
#include <set>
#include <string>
#include <vector>

namespace qx {

class EditMarks {
 public:
  bool editing() const { return editing_; }
  // Leaving edit mode clears the marks and select-all.
  void setEditing(bool on);
  bool selectAll() const { return selectAll_; }
  // On: marks exactly the markable keys; off: clears the marks.
  void setSelectAll(bool on, const std::vector<std::string>& markable);
  // Flips one mark, in edit mode only; false when nothing changed.
  bool toggle(const std::string& key);
  bool isMarked(const std::string& key) const { return marked_.contains(key); }
  const std::set<std::string>& marked() const { return marked_; }
  // Drops the marks of entries that left the list.
  void retain(const std::vector<std::string>& present);
  void clearMarks() { marked_.clear(); }
  // The foot bar's buttons work exactly when a row is marked.
  bool footBarEnabled() const { return editing_ && !marked_.empty(); }

 private:
  bool editing_ = false;
  bool selectAll_ = false;
  std::set<std::string> marked_;
};

// The two buttons of a list's segment bar: select all ("全选", selected "清空") on the left, edit
// ("编辑", selected "完成") on the right.
struct EditBarButtons {
  bool editShown = false;
  bool editSelected = false;
  bool selectAllShown = false;
  bool selectAllSelected = false;
  std::string editTitle() const { return editSelected ? "完成" : "编辑"; }
  std::string selectAllTitle() const { return selectAllSelected ? "清空" : "全选"; }
  bool operator==(const EditBarButtons&) const = default;
};

// The buttons for a list after a reload; an empty list leaves edit mode.
EditBarButtons deriveEditBar(bool hasRows, EditMarks& marks);

}  // namespace qx
