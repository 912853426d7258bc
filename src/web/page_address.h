#pragma once
// Reading page addresses: the parts of a URL that decide where a page comes from. Parsing is
// libcurl's (RFC 3986), so odd forms (user information, encoded dots, upper-case schemes) read the
// way a web engine reads them. Thread-safe.

#include <filesystem>
#include <optional>
#include <string>

namespace qx {

struct PageAddress {
  std::string scheme;  // lower case
  std::string host;    // lower case; empty for file URLs
  int port = 0;        // the scheme's default when none is written
  std::string path;    // percent-decoded
  bool operator==(const PageAddress&) const = default;
  bool sameOrigin(const PageAddress& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
};

// Nothing for text that is no absolute URL.
std::optional<PageAddress> parsePageAddress(const std::string& url);

// The file a file URL names, normalised; nothing for other URLs and for remote file hosts.
std::optional<std::filesystem::path> localFileOf(const std::string& url);

}  // namespace qx
