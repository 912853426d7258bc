/*
 * Builds a WebKit view whose trusted patterns cover the local page directory and the portal, and
 * attaches the API bridge to it. Navigations that leave the browser are posted to the owner's
 * callback once WebKit has its answer. loaded_ records whether the last load has finished.
 */
#include "hosts/gtk/local_browser.h"

#include "net/zanbo_util.h"
#include "platform/platform.h"
#include "web/browser.h"

namespace qx::gtk_host {

std::vector<std::string> trustedPagePatterns() {
  std::string portal = platform().portal.base;
  while (!portal.empty() && portal.back() == '/') portal.pop_back();
  return {"file://" + QXZanboUtil::getLocalPageDir() + "/*", portal + "/*"};
}

// view_ is declared before bridge_, so the view already exists when the bridge is built on it.
LocalBrowser::LocalBrowser(Navigate navigate)
    : view_(GtkWebView::create(true, trustedPagePatterns())),
      bridge_(std::make_unique<QXApiBridge>(view_)),
      navigate_(std::move(navigate)) {
  bridge_->setDelegate(this);
  gtk_widget_set_vexpand(view_->widget(), TRUE);
  QXBrowser::sharedInstance().didOpenLocalBrowser(view_);
}

LocalBrowser::~LocalBrowser() {
  QXBrowser::sharedInstance().willReleaseLocalBrowser(*view_);
  bridge_->setDelegate(nullptr);
}

bool LocalBrowser::shouldStartLoad(WebView&, const NavigationRequest& request) {
  auto outcome = localBrowserNavigation(request, platform().launcher->canOpenURL(request.url));
  if (outcome.action != NavigationOutcome::Action::None) {
    // Screens change after WebKit has had its answer.
    platform().mainQueue->post([navigate = navigate_, outcome] { navigate(outcome); });
  }
  return outcome.allow;
}

void LocalBrowser::didStartLoad(WebView&) { loaded_ = false; }

void LocalBrowser::didFinishLoad(WebView& view) {
  view.evaluateScript("document.body.style.webkitTouchCallout='none';");
  loaded_ = true;
  if (onFinished_) onFinished_();
}

}  // namespace qx::gtk_host
