#pragma once
// A web view without an engine: it keeps every script evaluated in it, answers the bridge's own
// scripts the way bridgeLib.js would (the queued messages, whether the library is there), and
// completes each evaluation later on the main queue, as an engine does.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "base/value_json.h"
#include "platform/platform.h"
#include "platform/web_view.h"

namespace qx::test {

class FakeWebView final : public WebView, public std::enable_shared_from_this<FakeWebView> {
 public:
  explicit FakeWebView(std::string url) : url_(std::move(url)) {}

  void load(const std::string& url) override {
    NavigationRequest request{url, NavigationType::Other};
    if (delegate() && !delegate()->shouldStartLoad(*this, request)) return;
    url_ = url;
    if (delegate()) delegate()->didFinishLoad(*this);
  }
  void evaluateScript(const std::string& script, ScriptDone done) override {
    scripts.push_back(script);
    std::optional<std::string> result = "";
    if (script == "ApiBridge.fetchMessages()") {
      ++fetches;
      if (!outbox.empty()) {
        result = outbox.front();
        outbox.pop_front();
      }
      if (refill) outbox.push_back(*refill);
    } else if (script == "typeof WebViewJavascriptBridge == 'object'") {
      result = equipped ? "true" : "false";
    }
    if (!done) return;
    std::weak_ptr<FakeWebView> weak = shared_from_this();
    platform().mainQueue->post([weak, done, result] {
      if (weak.lock()) done(result);
    });
  }
  std::string currentUrl() const override { return url_; }
  std::string title() const override { return {}; }
  bool canGoBack() const override { return false; }
  void goBack() override {}
  void stop() override {}
  void reload() override {}

  // The page queues these messages and wakes the client.
  void post(const Array& messages) {
    outbox.push_back(toJson(Value(messages)));
    if (delegate()) delegate()->didReceiveWakeUp(*this);
  }
  void navigateWithoutLoad(std::string url) { url_ = std::move(url); }
  // The scripts that start with the prefix.
  std::vector<std::string> scriptsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& s : scripts)
      if (s.rfind(prefix, 0) == 0) found.push_back(s);
    return found;
  }

  std::vector<std::string> scripts;
  std::deque<std::string> outbox;
  std::optional<std::string> refill;  // queued again after every fetch: a page that never stops
  bool equipped = false;
  int fetches = 0;

 private:
  std::string url_;
};

// A message as bridgeLib.js queues it.
inline Value message(const std::string& pageClass, const std::string& method,
                     std::optional<Map> args = std::nullopt) {
  Map m{{"class", pageClass}, {"method", method}};
  if (args) m.set("args", *args);
  return m;
}

}  // namespace qx::test
