/*
 * Keeps a group's wraps twice: in a map, to reject duplicates, and in a list, for display order.
 * add and remove keep the two in step.
 */
#include "apps/cate_data.h"

#include <algorithm>

void QXCateData::add(const std::string& identifier, QXAppRecordWrapPtr wrap) {
  if (!wrap || !wraps_.emplace(identifier, wrap).second) return;
  list_.push_back(std::move(wrap));
}

void QXCateData::remove(const std::string& identifier) {
  auto it = wraps_.find(identifier);
  if (it == wraps_.end()) return;
  std::erase(list_, it->second);
  wraps_.erase(it);
}

const std::vector<QXAppRecordWrapPtr>& QXCateData::getSortListWithCreateDate() {
  auto created = [](const QXAppRecordWrapPtr& wrap) {
    // A wrap with no application record counts as time zero, so it sorts last.
    return wrap->appRecord ? wrap->appRecord->createDate.secondsSince1970 : 0.0;
  };
  std::stable_sort(list_.begin(), list_.end(),
                   [&](const QXAppRecordWrapPtr& a, const QXAppRecordWrapPtr& b) {
                     return created(a) > created(b);
                   });
  return list_;
}
