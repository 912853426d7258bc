#pragma once
// The browser coordinator: where a page opens (trusted pages in a local browser with the bridge,
// any other page in the web browser without it), the registry entries of the local browsers, the
// typed-browser address marker, the no-image mode, and what pages tell the screen on top (the
// game to download, the title, package states). The screens themselves belong to the host, which
// hands them in as QXBrowserScreens.
//
// Threads: main queue.

#include <cstdint>
#include <memory>
#include <string>

#include "apps/download_record.h"
#include "platform/web_view.h"

// The host's browser screens.
class QXBrowserScreens {
 public:
  virtual ~QXBrowserScreens() = default;
  // A local browser of that type (0 a portal page, 2 a game detail) showing the address, its web
  // view with a bridge; the host registers it through QXBrowser::didOpenLocalBrowser.
  virtual void showLocalBrowser(const std::string& url, int type) = 0;
  // The web browser for outside pages; its web view gets no bridge and is never registered.
  virtual void showWebBrowser(const std::string& url) = 0;
  // For the typed local browser on top, when there is one.
  virtual void setDownloadInfo(const QXDownloadRecordPtr& /*record*/) {}
  virtual void setNavigationTitle(const std::string& /*title*/) {}
  virtual void appStateChange(int /*state*/, const std::string& /*identifier*/,
                              const std::string& /*version*/) {}
};

class QXBrowser {
 public:
  // The current Services' browser core, made on first use.
  static QXBrowser& sharedInstance();

  void setScreens(std::shared_ptr<QXBrowserScreens> screens) { screens_ = std::move(screens); }

  // A page opened as if the user had followed a link to it.
  void openPage(const std::string& url);
  void openWebBrowser(const std::string& url);
  // Opens a typed local browser for the address with the type marker added.
  void openLocalBrowser(const std::string& url, int type);
  // The host's local browsers join and leave the registry that broadcasts reach. A browser the
  // host releases (closed, or dropped at a memory warning) must leave it too.
  void didOpenLocalBrowser(const std::shared_ptr<qx::WebView>& webView);
  void willReleaseLocalBrowser(const qx::WebView& webView);

  static std::string createLocalTypeBrowserURL(const std::string& url, int type);
  static bool isLocalTypeBrowserOpened(const std::string& url, int type);

  // What pages tell the screen on top.
  void setCurDownloadInfo(const QXDownloadRecordPtr& record);
  void setNavagationTitle(const std::string& title);
  void appStateChange(int state, const std::string& identifier, const std::string& version);

  // The no-image mode; a change sends every page the new configuration.
  void flowControl(bool on);
  bool isFlowControlOn() const { return flowControl_; }

 private:
  QXBrowser() = default;
  std::shared_ptr<QXBrowserScreens> screens_;
  bool flowControl_ = false;
};
