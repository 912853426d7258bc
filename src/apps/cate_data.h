#pragma once
// One category group of the games screen: the category record and its games, keyed by bundle
// identifier and listed in the order they were added.
//
// Threads: built on one queue, then handed to a screen; not guarded.

#include <map>
#include <string>
#include <vector>

#include "apps/app_record_wrap.h"
#include "apps/cate_record.h"

class QXCateData {
 public:
  explicit QXCateData(QXCateRecord cateRecord) : m_CateRecord(std::move(cateRecord)) {}

  const QXCateRecord& cateRecord() const { return m_CateRecord; }
  const std::string& cateName() const { return m_CateRecord.cateName; }

  // Adds the wrap unless the identifier is in the group already (the first one stays).
  void add(const std::string& identifier, QXAppRecordWrapPtr wrap);
  void remove(const std::string& identifier);
  const std::vector<QXAppRecordWrapPtr>& getList() const { return list_; }
  std::vector<QXAppRecordWrapPtr> getMutableList() const { return list_; }
  // Sorts the list in place, newest application bundle first (ties keep their order), and
  // returns it.
  const std::vector<QXAppRecordWrapPtr>& getSortListWithCreateDate();
  size_t count() const { return list_.size(); }

 private:
  QXCateRecord m_CateRecord;
  std::map<std::string, QXAppRecordWrapPtr> wraps_;
  std::vector<QXAppRecordWrapPtr> list_;
};
