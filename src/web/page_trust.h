#pragma once
// Which pages may reach the client. A trusted page is a local page under Documents/html or a
// page of the configured portal (same scheme, host and port). Native requests made for pages go
// only to the portal's hosts. Thread-safe; reads the installed platform.

#include <string>

class QXPageTrust {
 public:
  // A file URL of a file inside Documents/html (after resolving "..", links included).
  static bool isLocalPage(const std::string& url);
  // Same scheme, host and port as the configured portal.
  static bool isPortalPage(const std::string& url);
  static bool isTrustedPage(const std::string& url) {
    return isLocalPage(url) || isPortalPage(url);
  }
  // http or https on the origin of the portal, its forum host or its secondary host.
  static bool isPortalHostUrl(const std::string& url);
};
