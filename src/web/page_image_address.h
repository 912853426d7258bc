#pragma once
// Which page loads are page images, and the client's own scheme that carries them: the web
// process rewrites an image request to "kestrix-image:" followed by the image's whole address,
// percent-encoded, and the client answers that scheme natively. Used by the client and by the web
// process module alike, so both read an address the same way. Thread-safe.

#include <optional>
#include <string>

namespace qx {

inline constexpr const char* kPageImageScheme = "kestrix-image";

// An http or https address whose last path component ends in .gif, .jpeg, .jpg or .png, in any
// case; the query and the fragment are not part of the path.
bool isPageImageAddress(const std::string& url);

// The scheme address that carries the image address.
std::string pageImageSchemeAddress(const std::string& url);
// The image address a scheme address carries; nothing when it carries no page image.
std::optional<std::string> pageImageAddressOf(const std::string& schemeAddress);

}  // namespace qx
