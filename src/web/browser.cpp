#include "web/browser.h"

#include "base/log.h"
#include "web/api_bridge_manager.h"
#include "web/page_trust.h"
#include "web/util_url.h"
#include "web/web_view_manager.h"

namespace {

// FNV-1a: a stable text hash, the same for creating and testing the marker.
std::uint32_t textHash(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

std::string markerKey() { return std::to_string(textHash("type")); }
std::string markerValue(int type) { return std::to_string(textHash(std::to_string(type))); }

}  // namespace

QXBrowser& QXBrowser::sharedInstance() {
  static auto* instance = new QXBrowser();
  return *instance;
}

void QXBrowser::openPage(const std::string& url) {
  if (QXPageTrust::isTrustedPage(url)) {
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
  if (isLocalTypeBrowserOpened(url, type)) return url;
  std::string marker = markerKey() + "=" + markerValue(type);
  auto fragment = url.find('#');
  std::string base = url.substr(0, fragment);
  std::string rest = fragment == std::string::npos ? "" : url.substr(fragment);
  char joint = base.find('?') == std::string::npos ? '?' : '&';
  if (!base.empty() && (base.back() == '?' || base.back() == '&')) return base + marker + rest;
  return base + joint + marker + rest;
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
  flowControl_ = on;
  QXApiBridgeManager::configChange();
}
