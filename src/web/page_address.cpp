/*
 * Parses addresses with a libcurl URL handle into scheme, host, port and decoded path, and derives
 * local file paths from file URLs.
 */
#include "web/page_address.h"

#include <curl/curl.h>

#include <memory>

#include "web/ascii_case.h"

namespace qx {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

}  // namespace

std::optional<PageAddress> parsePageAddress(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  // CURLU_NON_SUPPORT_SCHEME lets custom schemes parse too; a handle or parse failure gives
  // nothing.
  if (!handle ||
      curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  auto scheme = part(handle.get(), CURLUPART_SCHEME, 0);
  if (!scheme) return std::nullopt;
  PageAddress address;
  address.scheme = asciiLower(*scheme);
  address.host = asciiLower(part(handle.get(), CURLUPART_HOST, 0).value_or(""));
  auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  address.port = port ? std::atoi(port->c_str()) : 0;
  address.path = part(handle.get(), CURLUPART_PATH, CURLU_URLDECODE).value_or("");
  return address;
}

std::optional<std::filesystem::path> localFileOf(const std::string& url) {
  auto address = parsePageAddress(url);
  if (!address || address->scheme != "file") return std::nullopt;
  if (!address->host.empty() && address->host != "localhost") return std::nullopt;
  return std::filesystem::path(address->path).lexically_normal();
}

}  // namespace qx
