#pragma once
// The first-launch guide: its pages (the given paths that name a "jpg" or "png" file, in order),
// the slider's place, when a drag ends it, and its end, recorded as left before the last page or
// on it.
//
// Threads: main queue.
#include <cstddef>
#include <string>
#include <vector>

namespace qx {

class GuideModel {
 public:
  explicit GuideModel(const std::vector<std::string>& paths);

  const std::vector<std::string>& pages() const { return pages_; }
  void showPage(std::size_t index) { current_ = index; }
  std::size_t current() const { return current_; }
  // The slider's left edge for a view of that width.
  double sliderX(double viewWidth) const;
  // A drag was let go with the pages scrolled by `offset` (following the finger, beyond the ends
  // too) over pages `pageWidth` wide. At or beyond the last page the guide ends, on that page:
  // true then.
  bool dragEnded(double offset, double pageWidth);
  // The guide closes: "guide`1``" before the last page, "guide`0``" on it.
  void end() const;

 private:
  std::vector<std::string> pages_;
  std::size_t current_ = 0;
};

}  // namespace qx
