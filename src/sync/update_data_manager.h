#pragma once
// Server data synchronisation, run at every activation: the package information table (into the
// category database, at most every 24 hours), the page templates (downloaded and unpacked when the
// portal offers newer ones) and the splash image with its period (downloaded, resumable, when the
// portal's answer differs from what is stored).
//
// Class operations. updateAll is called on the shared background queue; the request callbacks
// arrive on the main queue; package information, splash answers and finished downloads are
// handled on the low-priority global queue, the template answer on the main queue.

#include <filesystem>
#include <string>

#include "net/http/http_types.h"

class QXUpdateDataManager {
 public:
  enum Tag { kTagPackageInfo = 1, kTagTemplates = 2, kTagSplash = 3, kTagResource = 4 };
  enum UpdateType { kUpdateTemplates = 2, kUpdateSplash = 3 };
  // The "lut" sent before any package information was stored.
  static constexpr const char* kDefaultLut = "1357798946598";

  // The three checks, in this order; their requests run concurrently.
  static void updateAll();
  static void updateCate();
  static void updateHtml();
  static void updateSplash();
  // Downloads the resource to getSavePath (partial data in getTempPath, resumed next time); an
  // empty URL does nothing.
  static void downloadResource(const std::string& url, int updateType);

  static std::filesystem::path getDownloadDir();  // documents + "Data"
  // The download directory joined with the URL's last path component ("resource" when the
  // component is empty, "." or "..", so a download never lands outside the directory).
  static std::filesystem::path getSavePath(const std::string& url);
  static std::filesystem::path getTempPath(const std::string& url);  // save path + ".tmp"
  static void creatDirWithPath(const std::filesystem::path& path);   // the path's parent

  static void requestFinished(const qx::HttpRequestPtr& request);
  static void updateCateToLocal(const std::string& answer);
  static void updateHtmlToLocal(const std::string& answer);
  static void updateSplashToLocal(const std::string& answer);
  static void updateDownloadFileToLocal(const std::filesystem::path& destination, int updateType);

  // True while a request or an answer handler of this class is still running.
  static bool isBusy();
};
