#pragma once
// The display record of one installed application, made from its information map by
// QXAppBrowserEngine::createAppRecord. Not shared between threads while it is being filled;
// afterwards it is read only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "platform/images.h"

struct QXAppRecord {
  std::optional<std::string> appName;
  std::optional<std::string> identifier;
  std::optional<std::string> path;      // the application bundle directory
  std::optional<std::string> homePath;  // the application's home directory
  std::optional<std::string> versionString;
  std::vector<std::string> icons;  // icon file names inside path
  std::optional<std::string> iconPath;
  std::optional<qx::Image> iconImage;  // rounded
  qx::Array bundleURLTypes;
  std::uint64_t appSize = 0;  // not filled by the registry
  qx::Date createDate;        // modification date of path
};

using QXAppRecordPtr = std::shared_ptr<QXAppRecord>;
