/*
 * The page's "XMLHttpRequest" calls each carry an "id", and every handler here looks up the live
 * request for the calling web view and that id in a registry shared through the services, then
 * forwards the call to it. open creates the request when none is live. create puts the new request
 * in the slot and aborts whatever the slot held before. Requests come back through their ended
 * callback, freeXMLHttpRequestObject, which erases an entry only while it still holds that very
 * object, and only then tells the page to delete its object. Every registry access holds the
 * registry's mutex.
 */
#include "web/xml_http_request_dispatcher.h"

#include "core/services.h"
#include "web/page_game_info.h"
#include "web/script_value.h"

namespace {

// The live requests, one registry per Services; `mutex` guards `requests`.
struct Registry {
  std::mutex mutex;
  std::map<QXXMLHttpRequestDispatcher::Key, std::shared_ptr<QXXMLHttpRequest>> requests;
};

Registry& sharedRegistry() {
  // The lambda only builds the Registry that services keeps; callers use it by reference.
  return *qx::services().shared<Registry>([] { return new Registry(); });
}

std::mutex& registryMutex() { return sharedRegistry().mutex; }

std::map<QXXMLHttpRequestDispatcher::Key, std::shared_ptr<QXXMLHttpRequest>>& registry() {
  return sharedRegistry().requests;
}

// Only a number or a string names a request.
std::optional<QXXMLHttpRequestDispatcher::Key> keyOf(const QXPageCall& call) {
  // An id that is neither a number nor a string, or a call with no web view, yields no key, and
  // every handler then does nothing.
  auto id = qx::callbackIdLiteral(call.arg("id"));
  if (!id || !call.webView) return std::nullopt;
  return QXXMLHttpRequestDispatcher::Key{call.webView->webViewID(), *id};
}

// An absent or null argument gives nullopt, so a caller's value_or default applies, as "iOS" does
// for the user agent in open.
std::optional<std::string> optionalText(const QXPageCall& call, std::string_view key) {
  const qx::Value* value = call.arg(key);
  if (!value || value->isNull()) return std::nullopt;
  return pageText(value);
}

}  // namespace

QXBridgeClassTable::Methods QXXMLHttpRequestDispatcher::pageMethods() {
  return {
      {"create:", create},
      {"open:", open},
      {"send:", send},
      {"setRequestHeader:", setRequestHeader},
      {"overrideMimeType:", overrideMimeType},
      {"abort:", abort},
  };
}

std::shared_ptr<QXXMLHttpRequest> QXXMLHttpRequestDispatcher::getXHRObject(const QXPageCall& call) {
  auto key = keyOf(call);
  if (!key) return nullptr;
  std::lock_guard lock(registryMutex());
  auto found = registry().find(*key);
  return found == registry().end() ? nullptr : found->second;
}

size_t QXXMLHttpRequestDispatcher::liveCount() {
  std::lock_guard lock(registryMutex());
  return registry().size();
}

std::shared_ptr<QXXMLHttpRequest> QXXMLHttpRequestDispatcher::createObject(const QXPageCall& call) {
  auto key = keyOf(call);
  if (!key) return nullptr;
  // The request is built before the lock is taken, so the locked section only swaps the slot.
  auto request =
      std::make_shared<QXXMLHttpRequest>(*call.arg("id"), call.webView, freeXMLHttpRequestObject);
  std::shared_ptr<QXXMLHttpRequest> earlier;
  {
    std::lock_guard lock(registryMutex());
    auto& slot = registry()[*key];
    // std::exchange installs the new request and hands back the one the slot held, if any.
    earlier = std::exchange(slot, request);
  }
  // Cancelled silently: the page reuses the id for its new request.
  if (earlier) earlier->abort();
  return request;
}

void QXXMLHttpRequestDispatcher::freeXMLHttpRequestObject(QXXMLHttpRequest& request) {
  auto view = request.webview();
  auto id = qx::callbackIdLiteral(&request.objectId());
  if (!id) return;
  bool wasLive = false;
  // With the web view gone, its id cannot be rebuilt, so nothing is erased and the page is not
  // told.
  if (view) {
    std::lock_guard lock(registryMutex());
    auto found = registry().find(Key{view->webViewID(), *id});
    if (found != registry().end() && found->second.get() == &request) {
      registry().erase(found);
      wasLive = true;
    }
  }
  // The id is already a script literal and is pasted in as it is. Page id 7 gives
  // "XMLHttpRequest.deleteObject(7)". The script runs outside the lock.
  if (wasLive) view->evaluateScript("XMLHttpRequest.deleteObject(" + *id + ")");
}

void QXXMLHttpRequestDispatcher::create(const QXPageCall& call) { createObject(call); }

void QXXMLHttpRequestDispatcher::open(const QXPageCall& call) {
  auto request = getXHRObject(call);
  // A page may open without create: the request is made here under the same key.
  if (!request) request = createObject(call);
  if (!request) return;
  auto agent = optionalText(call, "useragent");
  request->open(call.text("method"), call.text("url"), agent.value_or("iOS"),
                optionalText(call, "referer"), optionalText(call, "cookie"));
}

void QXXMLHttpRequestDispatcher::send(const QXPageCall& call) {
  if (auto request = getXHRObject(call)) request->send(optionalText(call, "data"));
}

void QXXMLHttpRequestDispatcher::setRequestHeader(const QXPageCall& call) {
  auto request = getXHRObject(call);
  if (!request) return;
  const qx::Value* value = call.arg("headerValue");
  // A number is written in the page's own text form, any other value as its string, and a missing
  // value as an empty string.
  request->setRequestHeader(call.text("headerName"), value && value->isNumber() ? pageText(value)
                                                     : value                    ? value->asString()
                                                                                : std::string());
}

void QXXMLHttpRequestDispatcher::overrideMimeType(const QXPageCall& call) {
  if (auto request = getXHRObject(call)) request->overrideMimeType(call.text("mimetype"));
}

void QXXMLHttpRequestDispatcher::abort(const QXPageCall& call) {
  if (auto request = getXHRObject(call)) request->abort();
}
