#pragma once
// An installed application joined with what the portal knows of it, for display: its category
// record (none: not a game), its feature flags and an offered upgrade.
//
// Threads: built and filled on one queue, then handed to a screen and only read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "apps/app_record.h"
#include "apps/cate_record.h"
#include "apps/download_record.h"

class QXAppRecordWrap {
 public:
  // Feature flag bits.
  static constexpr std::uint32_t kHasForum = 1;
  static constexpr std::uint32_t kHasStrategy = 2;
  static constexpr std::uint32_t kHasDetail = 4;

  static std::shared_ptr<QXAppRecordWrap> AppRecordWrap(QXAppRecordPtr appRecord);

  QXAppRecordPtr appRecord;
  std::optional<QXCateRecord> cateRecord;
  QXDownloadRecordPtr downloadRecord;  // an offered upgrade

  std::optional<std::string> identifier() const {
    return appRecord ? appRecord->identifier : std::nullopt;
  }
  std::optional<std::string> displayName() const {
    return appRecord ? appRecord->appName : std::nullopt;
  }
  // The portal game id and kind, from the category record.
  std::optional<std::string> gameID() const;
  std::int32_t getAppType() const { return cateRecord ? cateRecord->appType : 0; }
  // The upgrade's notes.
  std::optional<std::string> description() const;
  bool hasUpdate() const { return downloadRecord != nullptr; }
  bool hasFlag(std::uint32_t flag) const { return (flags_ & flag) != 0; }
  std::uint32_t flags() const { return flags_; }
  void setAppHasFlags(std::uint32_t flags) { flags_ = flags; }

 private:
  std::uint32_t flags_ = 0;
};

using QXAppRecordWrapPtr = std::shared_ptr<QXAppRecordWrap>;
