// The message pump of QXApiBridge: fetch the queue of the web view's page, dispatch each message,
// fetch again, for at most kPumpRounds rounds per wake-up.

#include "base/log.h"
#include "base/value_json.h"
#include "web/api_bridge.h"
#include "web/bridge_class_table.h"
#include "web/page_trust.h"

namespace {

void dispatch(const qx::Value& message, const std::shared_ptr<qx::WebView>& webView) {
  const auto pageClass = message["class"].asString();
  const auto method = message["method"].asString();
  const QXPageMethod* operation = QXBridgeClassTable::sharedTable().find(pageClass, method);
  if (!operation) {
    qx::logLine("bridge: no operation " + pageClass + "." + method);
    return;
  }
  QXPageCall call;
  call.webView = webView;
  if (const qx::Value* args = message.find("args"); args && args->isMap()) {
    call.args = args->map();
    call.args->set("webview", webView->webViewID());
  }
  (*operation)(call);
}

void pump(const std::weak_ptr<qx::WebView>& weak, int roundsLeft) {
  auto webView = weak.lock();
  if (!webView || roundsLeft == 0) return;
  const std::string page = webView->currentUrl();
  if (!QXPageTrust::isTrustedPage(page)) {
    qx::logLine("bridge: ignored the wake-up of an untrusted page: " + page);
    return;
  }
  webView->evaluateScript("ApiBridge.prepareProcessingMessages()");
  webView->evaluateScript(
      "ApiBridge.fetchMessages()", [weak, page, roundsLeft](std::optional<std::string> text) {
        auto view = weak.lock();
        if (!view || !text) return;
        // The page may have changed while the script ran: its messages belong to the old one.
        if (view->currentUrl() != page) {
          qx::logLine("bridge: dropped messages fetched while the page changed from " + page);
          return;
        }
        auto messages = qx::parseJson(*text);
        if (!messages || !messages->isArray() || messages->array().empty()) return;
        for (const auto& message : messages->array()) dispatch(message, view);
        pump(weak, roundsLeft - 1);
      });
}

}  // namespace

void QXApiBridge::onNotified(const WebViewPtr& webView) { pump(webView, kPumpRounds); }
