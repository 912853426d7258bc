/*
 * Maps a navigation request to a NavigationOutcome: whether the browser goes on, and what to open
 * elsewhere. Only link and form navigations are redirected, plus script loads of detail pages.
 * File pages of the local browser are told apart by "cdetaillink" in the path and by the type
 * marker.
 */
#include "web/navigation_policy.h"

#include "web/browser.h"
#include "web/page_address.h"
#include "web/util_url.h"

namespace qx {
namespace {

using Action = NavigationOutcome::Action;

constexpr int kPlainType = 0;
constexpr int kDetailType = 2;

// The scheme as written: the rules compare it exactly.
std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  // "HTTP:" stays "HTTP" here, so an upper-case scheme matches neither web nor file and falls
  // through to otherScheme.
  return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

std::string pathOf(const std::string& url) {
  if (auto address = parsePageAddress(url)) return address->path;
  // Text that libcurl cannot parse falls back to everything before the first '?' or '#'.
  return url.substr(0, url.find_first_of("?#"));
}

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

bool isFollowed(NavigationType type) {
  return type == NavigationType::LinkActivated || type == NavigationType::FormSubmitted;
}

// A store link opens as the store's web page.
std::string storePage(const std::string& url) { return "http" + url.substr(url.find(':')); }

NavigationOutcome refuse(Action action, std::string url, int type = 0) {
  return {false, action, std::move(url), type};
}

NavigationOutcome localFile(const NavigationRequest& request) {
  const bool detail = pathOf(request.url).find("cdetaillink") != std::string::npos;
  // A detail page already marked as type 2 is let through, so the detail browser that was opened
  // loads it instead of opening another one; script (Other) navigations count here as well.
  if (detail && (isFollowed(request.type) || request.type == NavigationType::Other) &&
      !QXBrowser::isLocalTypeBrowserOpened(request.url, kDetailType))
    return refuse(Action::OpenLocalBrowser, request.url, kDetailType);
  if (!detail && isFollowed(request.type))
    return refuse(Action::OpenLocalBrowser, request.url, kPlainType);
  return {};
}

// What both browsers do with a scheme that is neither the web's nor a file's.
NavigationOutcome otherScheme(const NavigationRequest& request, bool canOpenApplication) {
  if (QXUtilURL::isItmsUrl(request.url))
    return refuse(Action::OpenExternally, storePage(request.url));
  if (canOpenApplication) return refuse(Action::OpenApplication, request.url);
  // Refused with no action: a scheme the launcher does not take is neither loaded nor handed out.
  return {false, Action::None, {}, 0};
}

}  // namespace

NavigationOutcome localBrowserNavigation(const NavigationRequest& request,
                                         bool canOpenApplication) {
  const std::string scheme = schemeOf(request.url);
  if (scheme == "file") return localFile(request);
  if (!isFollowed(request.type)) return {};
  if (isWebScheme(scheme)) {
    if (QXUtilURL::isItunesUrl(request.url)) return refuse(Action::OpenExternally, request.url);
    return refuse(Action::OpenWebBrowser, request.url);
  }
  return otherScheme(request, canOpenApplication);
}

NavigationOutcome webBrowserNavigation(const NavigationRequest& request, bool canOpenApplication) {
  const std::string scheme = schemeOf(request.url);
  if (!isFollowed(request.type)) return {};
  if (isWebScheme(scheme)) {
    if (QXUtilURL::isItunesUrl(request.url)) return refuse(Action::OpenExternally, request.url);
    return {};
  }
  // In the web browser, a scheme that cannot be launched and is not a store link is allowed to
  // load; the local browser refuses it.
  if (!canOpenApplication && !QXUtilURL::isItmsUrl(request.url)) return {};
  return otherScheme(request, canOpenApplication);
}

}  // namespace qx
