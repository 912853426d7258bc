/*
 * Routes page openings by trust: trusted addresses go to the host's local browser and others to
 * the web browser, and every screen call is skipped while no screens are set. Local browsers join
 * and leave the web view registry under their web view id. A typed local browser is marked by a
 * hashed key and value added to the address query, and the same hashes are used later to test for
 * it.
 */
#include "web/browser.h"

#include "base/log.h"
#include "base/string_extension.h"
#include "core/services.h"
#include "web/api_bridge_manager.h"
#include "web/page_trust.h"
#include "web/util_url.h"
#include "web/web_view_manager.h"

namespace {

// A stable text hash, the same for creating and testing the marker.
std::string markerKey() { return qx::hashString("type"); }
std::string markerValue(int type) { return qx::hashString(std::to_string(type)); }

}  // namespace

QXBrowser& QXBrowser::sharedInstance() {
  return *qx::services().shared<QXBrowser>([] { return new QXBrowser(); });
}

void QXBrowser::openPage(const std::string& url) {
  if (QXPageTrust::isTrustedPage(url)) {
    // openPage always uses type 0 and adds no marker, unlike openLocalBrowser.
    if (screens_) screens_->showLocalBrowser(url, 0);
  } else {
    openWebBrowser(url);
  }
}

void QXBrowser::openWebBrowser(const std::string& url) {
  if (screens_) screens_->showWebBrowser(url);
}

void QXBrowser::openLocalBrowser(const std::string& url, int type) {
  if (!QXPageTrust::isTrustedPage(url)) {
    qx::logLine("browser: " + url + " is no local or portal page; opened in the web browser");
    openWebBrowser(url);
    return;
  }
  if (screens_) screens_->showLocalBrowser(createLocalTypeBrowserURL(url, type), type);
}

void QXBrowser::didOpenLocalBrowser(const std::shared_ptr<qx::WebView>& webView) {
  if (webView) QXWebViewManager::sharedInstance().addWithID(webView->webViewID(), webView);
}

void QXBrowser::willReleaseLocalBrowser(const qx::WebView& webView) {
  QXWebViewManager::sharedInstance().removeWithID(webView.webViewID());
}

std::string QXBrowser::createLocalTypeBrowserURL(const std::string& url, int type) {
  // An address already marked for this type is returned unchanged, so reopening it does not add a
  // second marker.
  if (isLocalTypeBrowserOpened(url, type)) return url;
  // Into the query, before any fragment, where the test reads it.
  auto fragment = url.find('#');
  // Example: "a.html?x=1#top" splits into "a.html?x=1", which gets the marker pair, and "#top",
  // which is appended back after it; with no '#', substr takes the whole address.
  std::string rest = fragment == std::string::npos ? "" : url.substr(fragment);
  return qx::urlByAppendingKeyValues(url.substr(0, fragment), {{markerKey(), markerValue(type)}}) +
         rest;
}

bool QXBrowser::isLocalTypeBrowserOpened(const std::string& url, int type) {
  return QXUtilURL::getValueForKey(markerKey(), url) == markerValue(type);
}

void QXBrowser::setCurDownloadInfo(const QXDownloadRecordPtr& record) {
  if (screens_ && record) screens_->setDownloadInfo(record);
}

void QXBrowser::setNavagationTitle(const std::string& title) {
  if (screens_) screens_->setNavigationTitle(title);
}

void QXBrowser::appStateChange(int state, const std::string& identifier,
                               const std::string& version) {
  if (screens_) screens_->appStateChange(state, identifier, version);
}

void QXBrowser::flowControl(bool on) {
  // The flag is set before configChange runs, so anything that reads isFlowControlOn already sees
  // the new value.
  flowControl_ = on;
  QXApiBridgeManager::configChange();
}
