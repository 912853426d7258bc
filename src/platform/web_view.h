#pragma once
// A web view as the web layer needs it: load an address, evaluate a script with a completion, read
// the current address and title, go back, stop, reload, and hear navigations, loads and the page's
// wake-up. The desktop host implements it with WebKitGTK; tests use a scripted fake.
//
// Threads: every operation and every delegate call runs on the main queue.

#include <functional>
#include <optional>
#include <string>

namespace qx {

// How a navigation came about; the numbers are the ones the page policies compare.
enum class NavigationType {
  LinkActivated = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

struct NavigationRequest {
  std::string url;
  NavigationType type = NavigationType::Other;
};

class WebView;

// Every operation has an empty default, so a delegate implements only what it needs.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // False refuses the navigation.
  virtual bool shouldStartLoad(WebView&, const NavigationRequest&) { return true; }
  virtual void didStartLoad(WebView&) {}
  virtual void didFinishLoad(WebView&) {}
  virtual void didFailLoad(WebView&, const std::string& /*error*/) {}
  // The main frame's page signalled that it has queued messages for the client.
  virtual void didReceiveWakeUp(WebView&) {}
};

class WebView {
 public:
  // The script's result as text: a string as it is, other values in their script text form;
  // nothing when the script threw or the view went away.
  using ScriptDone = std::function<void(std::optional<std::string>)>;

  WebView();  // takes the next process-wide id
  virtual ~WebView() = default;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Unique in the process, never reused.
  int webViewID() const { return id_; }

  virtual void load(const std::string& url) = 0;
  // Evaluates in the main frame; done may be empty.
  virtual void evaluateScript(const std::string& script, ScriptDone done = nullptr) = 0;
  // The main frame's address and title; empty before the first load.
  virtual std::string currentUrl() const = 0;
  virtual std::string title() const = 0;
  virtual bool canGoBack() const = 0;
  virtual void goBack() = 0;
  virtual void stop() = 0;
  virtual void reload() = 0;

  // Held without ownership; whoever sets a delegate clears it before the delegate goes.
  void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }
  WebViewDelegate* delegate() const { return delegate_; }

 private:
  const int id_;
  WebViewDelegate* delegate_ = nullptr;
};

}  // namespace qx
