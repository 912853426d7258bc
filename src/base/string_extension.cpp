/*
 * URL query building, percent-encoding and text hashing helpers; the query functions share
 * appendItem and appendQuery.
 */
#include "base/string_extension.h"

#include "base/util_coding.h"
#include "base/util_md5.h"

namespace qx {
namespace {

bool hasQuery(std::string_view url) {
  size_t question = url.find('?');
  // A '?' counts only before the first '#': "a#b?c" has none, so the query is appended with '?'.
  return question != std::string_view::npos && question < url.find('#');
}

std::string appendQuery(std::string_view url, const std::string& query) {
  return std::string(url) + (hasQuery(url) ? "&" : "?") + query;
}

void appendItem(std::string& query, std::string_view key, std::string_view value) {
  if (!query.empty()) query += '&';
  query.append(key);
  query += '=';
  query += URLEncoding(value);
}

}  // namespace

std::string URLEncoding(std::string_view text) {
  return QXUtilCoding::encodeToPercentEscapeString(text);
}

std::string queryStringFromDictionary(const Map& map) {
  std::string query;
  for (const auto& [key, value] : map)
    if (value.isString()) appendItem(query, key, value.asString());
  return query;
}

std::string urlByAppendingDict(std::string_view url, const Map& map) {
  return appendQuery(url, queryStringFromDictionary(map));
}

std::string urlByAppendingKeyValues(std::string_view url, std::initializer_list<KeyValue> pairs) {
  std::string query;
  for (const auto& [key, value] : pairs) {
    // The first absent value ends the list; later pairs are dropped even when present.
    if (!value) break;
    appendItem(query, key, *value);
  }
  return appendQuery(url, query);
}

std::string MD5(std::string_view text) { return QXUtilMd5::MD5String(text); }

std::string hashString(std::string_view text) {
  // The same xor-then-multiply loop as fnv1a64, in 32 bits, returned as decimal text.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return std::to_string(hash);
}

std::string hashMD5String(std::string_view text) { return hashString(MD5(text)); }

}  // namespace qx
