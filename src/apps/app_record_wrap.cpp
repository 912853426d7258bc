/*
 * Wraps an installed application's record, and reads the game id from the category record and the
 * notes from the offered upgrade; each is none when that part is missing.
 */
#include "apps/app_record_wrap.h"

std::shared_ptr<QXAppRecordWrap> QXAppRecordWrap::AppRecordWrap(QXAppRecordPtr appRecord) {
  auto wrap = std::make_shared<QXAppRecordWrap>();
  wrap->appRecord = std::move(appRecord);
  return wrap;
}

std::optional<std::string> QXAppRecordWrap::gameID() const {
  return cateRecord ? std::optional<std::string>(cateRecord->appID) : std::nullopt;
}

std::optional<std::string> QXAppRecordWrap::description() const {
  return downloadRecord ? downloadRecord->description.get() : std::nullopt;
}
