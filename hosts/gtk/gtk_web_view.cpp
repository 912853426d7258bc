/*
 * Wraps a WebKitWebView as the platform WebView. create builds a content manager; for a bridged
 * view it registers the wake-up message handler and injects the API bridge's library into matching
 * top frames at document start. It then marks the WebKit object so hasBridge can tell it later,
 * forces software rendering and sets the user agent. WebKit's policy, load and script-message
 * signals reach static handlers that forward to the view's delegate and do nothing while no
 * delegate is set. Script evaluation is asynchronous, and its result comes back as text only while
 * the GtkWebView still exists.
 */
#include "hosts/gtk/gtk_web_view.h"

#include "base/log.h"
#include "web/api_bridge.h"
#include "web/web_user_agent.h"

namespace qx::gtk_host {
namespace {

// Key of the object data that create sets on bridged views and hasBridge reads.
constexpr const char* kBridgeMark = "kestrix-bridge";

// WebKit's kinds map one to one; "other" and any unknown kind become Other.
NavigationType navigationType(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return NavigationType::LinkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      return NavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return NavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return NavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return NavigationType::FormResubmitted;
    default:
      return NavigationType::Other;
  }
}

// Heap record for one evaluation; the weak pointer lets evaluated skip the callback once the view
// is gone.
struct Evaluation {
  std::weak_ptr<GtkWebView> view;
  WebView::ScriptDone done;
};

void evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // Stays empty when the script failed; undefined or null give "", any other value its string
  // form.
  std::optional<std::string> text;
  if (value) {
    if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
      char* s = jsc_value_to_string(value);
      text = s ? s : "";
      g_free(s);
    } else {
      text = "";
    }
    g_object_unref(value);
  } else if (error) {
    logLine(std::string("web view: script failed: ") + error->message);
  }
  if (error) g_error_free(error);
  // done runs only while the view is alive, so a view dropped before the script returns gets no
  // callback.
  if (evaluation->view.lock() && evaluation->done) evaluation->done(text);
}

}  // namespace

std::shared_ptr<GtkWebView> GtkWebView::create(bool withBridge,
                                               const std::vector<std::string>& libraryAllowList) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (withBridge) {
    // Registered in the default script world (nullptr), under the name the wake-up signal connects
    // to.
    webkit_user_content_manager_register_script_message_handler(content, kWakeUpHandler, nullptr);
    // Without library text a bridged view still gets the wake-up handler, but no injected script.
    if (const auto& library = QXApiBridge::libraryText()) {
      std::vector<const char*> allow;
      for (const auto& pattern : libraryAllowList) allow.push_back(pattern.c_str());
      // WebKit takes a null-terminated array; the strings stay owned by libraryAllowList for the
      // whole call.
      allow.push_back(nullptr);
      WebKitUserScript* script = webkit_user_script_new(
          library->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
  }
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  // Sinks the floating reference so view_ holds a reference of our own, which the destructor
  // releases.
  g_object_ref_sink(view);
  // The view keeps the content manager, so our creation reference can go.
  g_object_unref(content);
  if (withBridge) g_object_set_data(G_OBJECT(view), kBridgeMark, GINT_TO_POINTER(1));

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Software rendering: the same pixels under a virtual display as on a desktop.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  std::string own = webkit_settings_get_user_agent(settings);
  // The agent is derived from WebKit's default one.
  std::string agent = webViewUserAgent(own);
  webkit_settings_set_user_agent(settings, agent.c_str());
  // Read back to see whether WebKit took it; a refusal is only logged.
  if (agent != webkit_settings_get_user_agent(settings))
    logLine("web view: WebKit refused the user agent " + agent);

  auto webView = std::shared_ptr<GtkWebView>(new GtkWebView(view));
  // Only bridged views listen for script messages.
  webView->connectSignals(withBridge ? content : nullptr);
  return webView;
}

bool GtkWebView::hasBridge(WebKitWebView* view) {
  // A null view counts as having no bridge.
  return view && g_object_get_data(G_OBJECT(view), kBridgeMark);
}

GtkWebView::~GtkWebView() {
  // Handlers connected with `this` as data are removed from both the view and its content manager
  // before the view is released, so no signal reaches a destroyed object.
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
  g_object_unref(view_);
}

void GtkWebView::connectSignals(WebKitUserContentManager* content) {
  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
  if (content)
    g_signal_connect(content, "script-message-received::qxnative", G_CALLBACK(onWakeUp), this);
}

gboolean GtkWebView::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
  auto* view = static_cast<GtkWebView*>(self);
  // Response decisions, and views without a delegate, keep WebKit's default handling by returning
  // FALSE.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !view->delegate()) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  NavigationRequest request;
  request.url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  request.type = navigationType(webkit_navigation_action_get_navigation_type(action));
  // If the delegate agrees, FALSE lets WebKit go on; otherwise the navigation is ignored and TRUE
  // marks it handled.
  if (view->delegate()->shouldStartLoad(*view, request)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkWebView::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* view = static_cast<GtkWebView*>(self);
  if (!view->delegate()) return;
  // Other load events, such as redirected or committed, are not forwarded.
  if (event == WEBKIT_LOAD_STARTED) view->delegate()->didStartLoad(*view);
  if (event == WEBKIT_LOAD_FINISHED) view->delegate()->didFinishLoad(*view);
}

gboolean GtkWebView::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                  gpointer self) {
  auto* view = static_cast<GtkWebView*>(self);
  // Cancelled loads, addresses the engine will not show, and loads a refused navigation ended are
  // no failures the user needs to hear of.
  bool cancelled =
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  if (!cancelled && view->delegate()) view->delegate()->didFailLoad(*view, error->message);
  // FALSE leaves WebKit's own failure handling in place.
  return FALSE;
}

// The message body is not read: any message on the handler is only a wake-up.
void GtkWebView::onWakeUp(WebKitUserContentManager*, JSCValue*, gpointer self) {
  auto* view = static_cast<GtkWebView*>(self);
  if (view->delegate()) view->delegate()->didReceiveWakeUp(*view);
}

void GtkWebView::load(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

void GtkWebView::evaluateScript(const std::string& script, ScriptDone done) {
  // weak_from_this needs the view owned by a shared_ptr, which create ensures.
  auto* evaluation = new Evaluation{weak_from_this(), std::move(done)};
  // No cancellable, script world or source URI is given; evaluated receives and frees the heap
  // record.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, evaluated, evaluation);
}

std::string GtkWebView::currentUrl() const {
  const char* uri = webkit_web_view_get_uri(view_);
  // Before any load there is no address, and "" is returned.
  return uri ? uri : "";
}

std::string GtkWebView::title() const {
  const char* title = webkit_web_view_get_title(view_);
  return title ? title : "";
}

bool GtkWebView::canGoBack() const { return webkit_web_view_can_go_back(view_); }
void GtkWebView::goBack() { webkit_web_view_go_back(view_); }
void GtkWebView::stop() { webkit_web_view_stop_loading(view_); }
void GtkWebView::reload() { webkit_web_view_reload(view_); }

}  // namespace qx::gtk_host
