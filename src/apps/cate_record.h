#pragma once
// The category record of a game as classification keeps it: the database row, stored in the
// validity cache under its coding version 1.

#include <optional>

#include "base/value.h"
#include "data/app_cate_record.h"

struct QXCateRecord : QXAppCateRecord {
  static constexpr std::int64_t kCurVersion = 1;

  QXCateRecord() = default;
  explicit QXCateRecord(const QXAppCateRecord& row)
      : QXAppCateRecord(row) {}  // initWithAppCateRecord

  // "CUR_VERSION" 1, then "identifier", "cateID", "cateName", "appID" and "appType".
  qx::Value encode() const;
  // The record of a coding of version 1; none for any other value.
  static std::optional<QXCateRecord> decode(const qx::Value& coded);
};
