/*
 * Reads URLs with plain string work plus parsePageAddress. It gives extension, scheme and host
 * tests for the browser screens, and a query map built by cutting out the text between "?" and "#"
 * and splitting it. getValueForKey builds the whole map for each lookup.
 */
#include "web/util_url.h"

#include <algorithm>
#include <vector>

#include "web/ascii_case.h"
#include "web/page_address.h"

namespace {

std::string trimBlanks(const std::string& text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // Only spaces and tabs are trimmed; a text made only of blanks gives an empty result.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The text between the first "?" and the fragment.
std::string queryOf(const std::string& url) {
  auto mark = url.find('?');
  if (mark == std::string::npos) return {};
  auto end = url.find('#', mark);
  // Without a "#" after the "?", the rest of the URL is kept; e.g. "a?x=1#f" gives "x=1".
  return url.substr(mark + 1, end == std::string::npos ? std::string::npos : end - mark - 1);
}

// The result always has at least one piece: an empty text gives one empty piece, and "a&&b" gives
// "a", "", "b".
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    auto end = text.find(separator, start);
    // For the last piece, end is npos; substr clamps the length, so the piece runs to the end.
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

}  // namespace

bool QXUtilURL::isImageUrl(const std::optional<std::string>& url) {
  if (!url) return false;
  auto address = qx::parsePageAddress(*url);
  // When the URL does not parse, the path is taken as the text before any "?" or "#".
  std::string path = address ? address->path : url->substr(0, url->find_first_of("?#"));
  // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is the name.
  auto name = path.substr(path.find_last_of('/') + 1);
  auto dot = name.find_last_of('.');
  // A name with no dot, such as "jpg", is not an image, while ".png" with an empty stem is.
  if (dot == std::string::npos) return false;
  auto extension = qx::asciiLower(name.substr(dot + 1));
  return extension == "gif" || extension == "jpeg" || extension == "jpg" || extension == "png";
}

bool QXUtilURL::isItmsUrl(const std::optional<std::string>& url) {
  if (!url) return false;
  auto colon = url->find(':');
  if (colon == std::string::npos) return false;
  auto scheme = url->substr(0, colon);
  // The comparison is case-sensitive, so "ITMS:" does not match.
  return scheme == "itms" || scheme == "itms-apps" || scheme == "itmss";
}

bool QXUtilURL::isItunesUrl(const std::optional<std::string>& url) {
  if (!url) return false;
  auto address = qx::parsePageAddress(*url);
  // A URL that does not parse is not a store URL.
  return address && address->host.find(kStoreHost) != std::string::npos;
}

std::map<std::string, std::string> QXUtilURL::getQuery(const std::optional<std::string>& url) {
  std::map<std::string, std::string> query;
  if (!url) return query;
  for (const auto& piece : split(queryOf(*url), '&')) {
    auto parts = split(piece, '=');
    // Only the key is trimmed. The value is the text between the first and second "=", so "a=b=c"
    // maps a to "b".
    auto key = trimBlanks(parts[0]);
    if (key.empty()) continue;
    // A piece with no "=" maps its key to an empty value.
    query[key] = parts.size() > 1 ? parts[1] : std::string();
  }
  return query;
}

std::optional<std::string> QXUtilURL::getValueForKey(const std::string& key,
                                                     const std::optional<std::string>& url) {
  auto query = getQuery(url);
  auto found = query.find(key);
  if (found == query.end()) return std::nullopt;
  return found->second;
}
