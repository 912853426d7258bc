/*
 * Decides whether a page is trusted by two routes. A local page is a file URL whose canonical path
 * lies under the local page directory. A portal page is an http or https URL whose origin matches
 * a configured portal base. Both routes lean on the helpers sameOriginAs and isInside, and
 * isPortalHostUrl widens the origin check to the forum and secondary hosts.
 */
#include "web/page_trust.h"

#include <system_error>

#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "web/page_address.h"

namespace fs = std::filesystem;

namespace {

// An empty base never matches, so a portal host left unset in the platform trusts nothing.
bool sameOriginAs(const std::string& url, const std::string& base) {
  auto page = qx::parsePageAddress(url);
  auto origin = qx::parsePageAddress(base);
  return page && origin && !base.empty() && page->sameOrigin(*origin);
}

// The test is lexical only, so both paths must already be canonical. The directory itself (".")
// and anything starting with ".." count as outside; e.g. /a/b/c.html relative to /a is b/c.html,
// which is inside.
bool isInside(const fs::path& file, const fs::path& dir) {
  auto relative = file.lexically_relative(dir);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

}  // namespace

bool QXPageTrust::isLocalPage(const std::string& url) {
  auto file = qx::localFileOf(url);
  if (!file) return false;
  std::error_code ec;
  // Both sides are canonicalised so symlinks and ".." in either path are resolved before
  // comparing; any filesystem error counts as not local.
  fs::path pages = fs::weakly_canonical(QXZanboUtil::getLocalPageDir(), ec);
  if (ec) return false;
  fs::path resolved = fs::weakly_canonical(*file, ec);
  return !ec && isInside(resolved, pages);
}

bool QXPageTrust::isPortalPage(const std::string& url) {
  auto page = qx::parsePageAddress(url);
  // The scheme check comes first, so only http and https URLs go on to the origin comparison.
  if (!page || (page->scheme != "http" && page->scheme != "https")) return false;
  return sameOriginAs(url, qx::platform().portal.base);
}

bool QXPageTrust::isPortalHostUrl(const std::string& url) {
  auto page = qx::parsePageAddress(url);
  if (!page || (page->scheme != "http" && page->scheme != "https")) return false;
  const auto& hosts = qx::platform().portal;
  for (const auto& base : {hosts.base, hosts.forum, hosts.secondary}) {
    if (sameOriginAs(url, base)) return true;
  }
  return false;
}
