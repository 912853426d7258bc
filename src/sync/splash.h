#pragma once
// The splash image store: which image the splash screen shows, chosen by the period that the
// portal gave ("splashTimeBegin" .. "splashTimeEnd", milliseconds since 1970) and the image last
// downloaded for it. Class operations, thread-safe as far as the settings store and the file
// system are; they run on the low-priority global queue (after downloads) and on the main queue
// (when the splash screen loads).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/value.h"

class QXSplash {
 public:
  // "Default-568h@2x.png" on screens 568 points high, "Default@2x.png" on all others.
  static std::string splashFileName();
  static std::filesystem::path splashPath();              // in the documents directory
  static std::filesystem::path splashPathInMainBundle();  // the default image of the bundle
  // The image in use; runs checkSplash first when there is none yet. Absent when the file is no
  // PNG image (an error page saved by a download).
  static std::optional<qx::Bytes> splashImage();
  // Inside the period (strictly) the downloaded image when it exists, else the present one or
  // the default; outside it, or without a period, the default image.
  static void checkSplash();
  static void prepareDefaultSplash();
  // Replaces the image in use by a copy of the file (through a temporary file and a rename).
  static void updateSplashWithPath(const std::filesystem::path& path);

  static std::string url();
  static void setURL(const std::string& url);
  static std::int64_t beginTime();  // milliseconds since 1970; 0 when none
  static void setBeginTime(std::int64_t milliseconds);
  static std::int64_t expireTime();
  static void setExpireTime(std::int64_t milliseconds);
  static std::string downloadPath();
  static void setDownloadPath(const std::string& path);
};
