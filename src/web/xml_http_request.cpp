/*
 * Carries out a page's XMLHttpRequest natively, with every path ending in answer or end. open
 * validates the method and host and builds the HTTP request. send first tries the data cache,
 * otherwise it starts the request with this object as delegate. answer pushes the final properties
 * to the page and may cache them, and end runs once, drops the request and tells the owner through
 * ended_.
 */
#include "web/xml_http_request.h"

#include <cstdlib>
#include <vector>

#include "base/log.h"
#include "data/data_valid_cache.h"
#include "net/http/http_request.h"
#include "web/ascii_case.h"
#include "web/page_trust.h"
#include "web/script_value.h"
#include "web/text_decoding.h"

namespace {

// Only 2xx answers are cached.
bool isSuccess(int status) { return status >= 200 && status < 300; }

}  // namespace

QXXMLHttpRequest::QXXMLHttpRequest(qx::Value objectId, std::weak_ptr<qx::WebView> webView,
                                   Ended ended)
    : objectId_(std::move(objectId)), webView_(std::move(webView)), ended_(std::move(ended)) {}

void QXXMLHttpRequest::open(const std::string& method, const std::string& url,
                            const std::string& userAgent, const std::optional<std::string>& referer,
                            const std::optional<std::string>& cookie) {
  // Once ended, the object is finished for good and open does nothing.
  if (hasEnded_) return;
  // Opening again starts over, as a page's own request object does.
  if (request_) request_->clearDelegatesAndCancel();
  request_.reset();
  method_ = qx::asciiUpper(method);
  if (method_ != "GET" && method_ != "POST" && method_ != "HEAD") {
    // A refused method answers at once with 405 and ends the object, so later calls do nothing.
    answer(405, "Method Not Allowed");
    return;
  }
  // A URL off the portal's hosts answers like a network error, with status 0 and empty status
  // text, and no request is made.
  if (!QXPageTrust::isPortalHostUrl(url)) {
    qx::logLine("xhr: refused a request off the portal's hosts: " + url);
    answer(0, "");
    return;
  }
  url_ = url;
  request_ = qx::HttpRequest::create(url);
  request_->setRequestMethod(method_);
  request_->setTimeOutSeconds(kTimeOutSeconds);
  request_->setUserAgentString(userAgent);
  if (referer) request_->addRequestHeader("Referer", *referer);
  if (cookie) request_->addRequestHeader("Cookie", *cookie);
}

void QXXMLHttpRequest::setRequestHeader(const std::string& name, const std::string& value) {
  if (request_) request_->addRequestHeader(name, value);
}

// Splits at the two-character sequence ";=", not at each of ";" or "=". The piece after the first
// one reading CHARSET in any case becomes the charset. E.g. "text/plain;=charset;=gbk" gives
// "gbk", while "text/plain; charset=gbk" yields a single piece and changes nothing.
void QXXMLHttpRequest::overrideMimeType(const std::string& mimeType) {
  const std::string separator = ";=";
  std::vector<std::string> pieces;
  for (size_t start = 0;;) {
    auto end = mimeType.find(separator, start);
    pieces.push_back(mimeType.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (qx::asciiUpper(pieces[i]) != "CHARSET") continue;
    // A CHARSET piece with nothing after it leaves the charset as it was, and the search stops at
    // the first match.
    if (i + 1 < pieces.size()) responseCharset_ = pieces[i + 1];
    return;
  }
}

double QXXMLHttpRequest::cacheLifetime() const {
  if (!request_) return 0;
  auto value = request_->requestHeaders().find(kCacheTimeHeader);
  // The lifetime in seconds comes from a request header the page set; an unset header or
  // non-numeric text gives 0, which turns caching off.
  return value ? std::strtod(value->c_str(), nullptr) : 0;
}

bool QXXMLHttpRequest::readCached() {
  // Only a GET with a positive lifetime reads the cache, and a hit must be a non-empty map like
  // the ones answer stores.
  if (!isGetMethod() || cacheLifetime() <= 0) return false;
  auto cached = QXDataValidCache::defaultCache().getCache(kCachePrefix + url_);
  if (!cached || !cached->isMap() || cached->map().empty()) return false;
  // A hit is replayed to the page, and the HTTP request is never started.
  setPropertiesToJSSide(cached->map());
  end();
  return true;
}

void QXXMLHttpRequest::send(const std::optional<std::string>& body) {
  if (!request_ || hasEnded_) return;
  // The cache check comes before the body and delegate are set, so a cached answer makes no
  // network call.
  if (readCached()) return;
  if (body) request_->setPostBody(qx::Bytes(body->begin(), body->end()));
  // shared_from_this requires this object to be owned by a shared_ptr when send is called.
  request_->setDelegate(shared_from_this());
  request_->startAsynchronous();
}

void QXXMLHttpRequest::abort() {
  // Delegates are cleared first, so the cancelled request cannot call back into answer; the page
  // gets no properties on abort.
  if (request_) request_->clearDelegatesAndCancel();
  end();
}

void QXXMLHttpRequest::setPropertiesToJSSide(qx::Map properties) {
  auto view = webView_.lock();
  if (!view) return;
  // Every property set carries the page's object id, so the script side can find its request
  // object.
  properties.set("id", objectId_);
  // If the web view is gone, nothing is sent, but callers still end the object.
  view->evaluateScript(qx::scriptCall("XMLHttpRequest.setProperties", qx::Value(properties)));
}

void QXXMLHttpRequest::answer(int status, const std::string& statusText,
                              const std::optional<std::string>& responseText) {
  qx::Map properties{{"readyState", 4}, {"status", status}, {"statusText", statusText}};
  if (responseText) properties.set("responseText", *responseText);
  // Stored only for a 2xx GET with a positive lifetime. The stored copy has no id;
  // setPropertiesToJSSide adds one on replay.
  if (isSuccess(status) && isGetMethod() && cacheLifetime() > 0) {
    qx::Map stored = properties;
    QXDataValidCache::defaultCache().setCacheAuto(kCachePrefix + url_, qx::Value(stored),
                                                  cacheLifetime());
  }
  setPropertiesToJSSide(std::move(properties));
  end();
}

void QXXMLHttpRequest::requestWillRedirectToURL(const qx::HttpRequestPtr& request,
                                                const std::string& url) {
  // A redirect to a portal host goes on. Any other redirect cancels the transfer and answers as a
  // network error.
  if (QXPageTrust::isPortalHostUrl(url)) return;
  qx::logLine("xhr: refused a redirect off the portal's hosts: " + url);
  request->clearDelegatesAndCancel();
  answer(0, "");
}

void QXXMLHttpRequest::requestFinished(const qx::HttpRequestPtr& request) {
  auto body = request->responseData();
  // A body that does not decode under the charset gives no responseText, so the page sees only the
  // status.
  answer(request->responseStatusCode(), request->responseStatusMessage(),
         qx::decodeToUtf8(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                          responseCharset_));
}

void QXXMLHttpRequest::requestFailed(const qx::HttpRequestPtr& /*request*/) {
  // As a browser reports a network error: done, status 0.
  answer(0, "");
}

void QXXMLHttpRequest::end() {
  if (hasEnded_) return;
  hasEnded_ = true;
  // The delegate is cleared so the finished request cannot call back after end.
  if (request_) request_->setDelegate(nullptr);
  request_.reset();
  // The owner drops its reference in there; this object stays alive until the call returns.
  auto self = shared_from_this();
  // ended_ runs at most once, since hasEnded_ was set above.
  if (ended_) ended_(*this);
}
