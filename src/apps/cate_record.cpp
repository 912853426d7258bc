/*
 * Converts a category record to and from a map value stamped with its coding version, so the
 * validity cache can store it.
 */
#include "apps/cate_record.h"

#include "core/stored_list.h"

qx::Value QXCateRecord::encode() const {
  return qx::Map{{qx::kCurVersionKey, kCurVersion},
                 {"identifier", identifier},
                 {"cateID", cateID},
                 {"cateName", cateName},
                 {"appID", appID},
                 {"appType", appType}};
}

std::optional<QXCateRecord> QXCateRecord::decode(const qx::Value& coded) {
  const qx::Value& version = coded[qx::kCurVersionKey];
  // A missing, non-integer or different version gives none, so the caller goes on to the database.
  if (!version.isInt() || version.asInt() != kCurVersion) return std::nullopt;
  QXCateRecord record;
  record.identifier = coded["identifier"].asString();
  record.cateID = coded["cateID"].asString();
  record.cateName = coded["cateName"].asString();
  record.appID = coded["appID"].asString();
  record.appType = static_cast<std::int32_t>(coded["appType"].asInt());
  return record;
}
