#pragma once
// The string operations used for every URL the client builds, and its digests. Stateless;
// callable from any thread.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/value.h"

namespace qx {

// Percent-encodes the UTF-8 text: everything but letters, digits and "-._~" is escaped, so
// "!*'();:@&=+$,/?%#[]" and every character never legal in a URL are.
std::string URLEncoding(std::string_view text);

// "key=value" for every entry whose value is a string (the value URL-encoded, the key not), in
// the map's order, joined by "&". Entries of other kinds are left out.
std::string queryStringFromDictionary(const Map& map);

// The URL, then "&" when it already has a query (a "?" before any "#"), else "?", then the query.
std::string urlByAppendingDict(std::string_view url, const Map& map);

using KeyValue = std::pair<std::string, std::optional<std::string>>;
// The same from pairs in order; the list ends at the first absent value, which drops every later
// pair too.
std::string urlByAppendingKeyValues(std::string_view url, std::initializer_list<KeyValue> pairs);

// Upper-case hexadecimal MD5 of the UTF-8 bytes.
std::string MD5(std::string_view text);
// Decimal text of a stable 32-bit hash of the text (FNV-1a), the same in every process.
std::string hashString(std::string_view text);
std::string hashMD5String(std::string_view text);

}  // namespace qx
