#pragma once
// One request that a page routes through the client ("XMLHttpRequest" messages): built by open,
// sent by send, answered to the page that owns it with the real status, then freed. Only the
// portal's hosts are reached; a redirect elsewhere ends the request. GET answers with status 2xx
// are kept in the data validity cache for the lifetime the page gave in "zbcache-time", and a
// later GET of the same address within it is answered from there.
//
// Threads: main queue (page messages and the transfer facility's callbacks).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/value.h"
#include "net/http/http_delegate.h"
#include "platform/web_view.h"

class QXXMLHttpRequest final : public qx::HttpRequestDelegate,
                               public std::enable_shared_from_this<QXXMLHttpRequest> {
 public:
  static constexpr double kTimeOutSeconds = 30;
  static constexpr const char* kCacheTimeHeader = "zbcache-time";
  static constexpr const char* kCachePrefix = "xhr:";

  // Called once the request has ended (answered, failed, aborted), so its owner frees it.
  using Ended = std::function<void(QXXMLHttpRequest&)>;

  QXXMLHttpRequest(qx::Value objectId, std::weak_ptr<qx::WebView> webView, Ended ended);

  const qx::Value& objectId() const { return objectId_; }
  std::shared_ptr<qx::WebView> webview() const { return webView_.lock(); }
  bool isGetMethod() const { return method_ == "GET"; }

  // A method other than GET, POST and HEAD (any case) answers 405; an address off the portal's
  // hosts answers status 0. Both end the request.
  void open(const std::string& method, const std::string& url, const std::string& userAgent,
            const std::optional<std::string>& referer, const std::optional<std::string>& cookie);
  void setRequestHeader(const std::string& name, const std::string& value);
  // "...;=charset;=NAME..." picks the character set the answer is decoded from.
  void overrideMimeType(const std::string& mimeType);
  // Answers from the cache when it can, else sends; nothing before a successful open.
  void send(const std::optional<std::string>& body);
  // Cancels a running request and ends it without an update.
  void abort();

  // The update sent to the page: "XMLHttpRequest.setProperties(map)".
  void setPropertiesToJSSide(qx::Map properties);

  void requestWillRedirectToURL(const qx::HttpRequestPtr& request, const std::string& url) override;
  void requestFinished(const qx::HttpRequestPtr& request) override;
  void requestFailed(const qx::HttpRequestPtr& request) override;

 private:
  double cacheLifetime() const;
  bool readCached();
  void answer(int status, const std::string& statusText,
              const std::optional<std::string>& responseText = std::nullopt);
  void end();

  qx::Value objectId_;
  std::weak_ptr<qx::WebView> webView_;
  Ended ended_;
  qx::HttpRequestPtr request_;
  std::string method_ = "GET";
  std::string url_;
  std::optional<std::string> responseCharset_;
  bool hasEnded_ = false;
};
