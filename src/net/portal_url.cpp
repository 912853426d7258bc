/*
 * Joins the configured portal base and the path with no separator added, then hands both to
 * getUrlStr.
 */
#include "net/portal_url.h"

#include "net/zanbo_util.h"
#include "platform/platform.h"

namespace qx {

std::string portalUrl(std::string_view path, std::string_view extra) {
  return QXZanboUtil::getUrlStr(platform().portal.base + std::string(path), std::string(extra));
}

}  // namespace qx
