/*
 * Keeps the guide's image pages and the current index. It maps the current index to the slider's
 * position and a released drag to the guide's end. end() records whether the last page had been
 * reached.
 */
#include "screens/guide_model.h"

#include "stats/event_codes.h"
#include "stats/log_collect.h"

namespace qx {

GuideModel::GuideModel(const std::vector<std::string>& paths) {
  // This is a substring match anywhere in the path, so "jpgs/a.txt" is also kept.
  for (const std::string& path : paths)
    if (path.find("jpg") != std::string::npos || path.find("png") != std::string::npos)
      pages_.push_back(path);
}

// With 4 pages, a 320-wide view and current 2, the slider sits at 2 * 80 = 160.
double GuideModel::sliderX(double viewWidth) const {
  return pages_.empty() ? 0 : static_cast<double>(current_) * (viewWidth / pages_.size());
}

bool GuideModel::dragEnded(double offset, double pageWidth) {
  if (pages_.empty() || pageWidth <= 0) return false;
  const std::size_t last = pages_.size() - 1;
  // With 3 pages of width 320: an offset of 640 gives 2.0, which is not below 2, so the guide
  // ends. An offset of 600 gives 1.875, and it does not.
  if (offset / pageWidth < static_cast<double>(last)) return false;
  current_ = last;
  return true;
}

void GuideModel::end() const {
  bool onLast = current_ + 1 >= pages_.size();
  QXLogCollect::addLogWithKey(onLast ? events::kGuideLeftOnLast : events::kGuideLeftEarly);
}

}  // namespace qx
