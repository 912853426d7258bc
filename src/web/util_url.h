#pragma once
// URL tests and query reading for the browser screens. Class operations only; thread-safe.

#include <map>
#include <optional>
#include <string>

class QXUtilURL {
 public:
  // The host name of the platform store's web pages.
  static constexpr const char* kStoreHost = "itunes.apple.com";

  // The last path component's extension, lower-cased, is gif, jpeg, jpg or png; the query is not
  // part of the path.
  static bool isImageUrl(const std::optional<std::string>& url);
  // The scheme is exactly "itms", "itms-apps" or "itmss".
  static bool isItmsUrl(const std::optional<std::string>& url);
  // The host contains the store host.
  static bool isItunesUrl(const std::optional<std::string>& url);
  // The query split at "&" and each piece at "=": keys trimmed of blanks, empty keys skipped, a
  // later key replacing an earlier one, nothing percent-decoded.
  static std::map<std::string, std::string> getQuery(const std::optional<std::string>& url);
  static std::optional<std::string> getValueForKey(const std::string& key,
                                                   const std::optional<std::string>& url);
};
