/*
 * Wraps an image address in the client's scheme by percent-encoding every byte except RFC 3986
 * unreserved characters. It unwraps only when the decoded text is again an http or https image
 * address.
 */
#include "web/page_image_address.h"

#include <cctype>

#include "web/page_address.h"
#include "web/util_url.h"

namespace qx {
namespace {

const std::string kPrefix = std::string(kPageImageScheme) + ":";

bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

std::optional<std::string> percentDecoded(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // A '%' needs two hex digits after it; a trailing "%4" or a "%zz" rejects the whole address.
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
      return std::nullopt;
    decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return decoded;
}

}  // namespace

bool isPageImageAddress(const std::string& url) {
  auto address = parsePageAddress(url);
  return address && (address->scheme == "http" || address->scheme == "https") &&
         QXUtilURL::isImageUrl(url);
}

std::string pageImageSchemeAddress(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string address = kPrefix;
  for (unsigned char c : url) {
    if (isUnreserved(c)) {
      address += static_cast<char>(c);
    } else {
      address += '%';
      // Example: '/' (0x2F) becomes "%2F", with the high and low nibbles indexing kHex.
      address += kHex[c >> 4];
      address += kHex[c & 15];
    }
  }
  return address;
}

std::optional<std::string> pageImageAddressOf(const std::string& schemeAddress) {
  if (schemeAddress.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  auto url = percentDecoded(schemeAddress.substr(kPrefix.size()));
  // Checking the decoded address again keeps the scheme from carrying non-image or non-web
  // addresses.
  if (!url || !isPageImageAddress(*url)) return std::nullopt;
  return url;
}

}  // namespace qx
