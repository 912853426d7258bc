#pragma once
// Names of image-cache files. A key is the hexadecimal 64-bit FNV-1a hash of the whole URL (scheme,
// host, path and query), so two pictures that share a file name on different hosts or with
// different queries never share an entry, followed by the URL's file extension cleaned to at most
// eight lower-case letters and digits. A key is therefore never "." or ".." and never holds a path
// separator, whatever the URL says. Stateless; callable from any thread.

#include <string>
#include <string_view>

namespace qx {

std::string imageCacheKey(std::string_view url);

}  // namespace qx
