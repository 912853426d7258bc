/*
 * Answers image requests from web views. counted wraps each answer so pendingCount tracks the ones
 * still outstanding, and answerImage routes each request to the image pre-cache or to an in-memory
 * HTTP fetch. In-flight fetches stay in fetches_, keyed by raw request pointer, until their
 * delegate fires and erases them; the destructor cancels any that are left.
 */
#include "web/web_view_proxy.h"

#include <fstream>
#include <iterator>

#include "core/services.h"
#include "data/image_content_type.h"
#include "data/image_pre_cache.h"
#include "net/http/http_delegate.h"
#include "net/http/http_request.h"
#include "web/browser.h"

namespace {

constexpr int kFailedStatus = 500;
constexpr const char* kFailedText = ":(";

std::optional<qx::Bytes> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Reads the whole file; a file that cannot be opened gives nothing and so a failed answer.
  return qx::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

QXWebViewResponse failed() {
  return QXWebViewResponse::respondWithError(kFailedStatus, kFailedText);
}

// Hands the web browser's fetch back to the proxy, however it ended.
class InMemoryFetch final : public qx::HttpRequestDelegate {
 public:
  explicit InMemoryFetch(std::function<void(const qx::HttpRequest&)> ended)
      : ended_(std::move(ended)) {}
  // Success and failure reach the same callback, which checks the request's error and status
  // itself.
  void requestFinished(const qx::HttpRequestPtr& request) override { ended_(*request); }
  void requestFailed(const qx::HttpRequestPtr& request) override { ended_(*request); }

 private:
  std::function<void(const qx::HttpRequest&)> ended_;
};

}  // namespace

QXWebViewResponse QXWebViewResponse::respondWithData(qx::Bytes body) {
  // The content type is taken from the leading bytes, not from the URL or the server's headers.
  std::string_view leading(reinterpret_cast<const char*>(body.data()), body.size());
  return {200, qx::imageContentType(leading), std::move(body)};
}

QXWebViewResponse QXWebViewResponse::respondWithError(int status, const std::string& text) {
  return {status, "text/plain", qx::Bytes(text.begin(), text.end())};
}

QXWebViewResponse QXWebViewResponse::emptyImage() { return {200, "image/png", {}}; }

QXWebViewProxy& QXWebViewProxy::sharedInstance() {
  return *qx::services().shared<QXWebViewProxy>([] { return new QXWebViewProxy(); });
}

QXWebViewProxy::~QXWebViewProxy() {
  // Delegates are cleared before cancelling, so no fetch calls back into the proxy while it is
  // being destroyed.
  for (auto& [key, request] : fetches_) request->clearDelegatesAndCancel();
}

QXWebViewProxy::Answer QXWebViewProxy::counted(Answer answer) {
  // The count rises here and falls when the wrapped answer runs, so each counted answer must run
  // exactly once.
  ++pending_;
  return [this, answer = std::move(answer)](QXWebViewResponse response) {
    --pending_;
    answer(std::move(response));
  };
}

void QXWebViewProxy::answerImage(const std::string& url, Browser browser, Answer answer) {
  // The no-image answer is given before counting, so it never adds to pendingCount.
  if (QXBrowser::sharedInstance().isFlowControlOn()) return answer(QXWebViewResponse::emptyImage());
  answer = counted(std::move(answer));
  if (browser == Browser::Web) return fetchInMemory(url, std::move(answer));
  QXImagePreCache::sharedInstance().prepareImage(
      url, false, [answer](auto image, std::optional<std::filesystem::path> path, bool) {
        // Both an image and a file path are needed; the third callback argument is ignored.
        auto bytes = image && path ? fileBytes(*path) : std::nullopt;
        answer(bytes ? QXWebViewResponse::respondWithData(std::move(*bytes)) : failed());
      });
}

void QXWebViewProxy::fetchInMemory(const std::string& url, Answer answer) {
  auto request = qx::HttpRequest::create(url);
  request->setDelegate(
      std::make_shared<InMemoryFetch>([this, answer](const qx::HttpRequest& ended) {
        // A status from 200 to 399 with no transport error counts as success.
        bool good =
            !ended.error() && ended.responseStatusCode() >= 200 && ended.responseStatusCode() < 400;
        answer(good ? QXWebViewResponse::respondWithData(ended.responseData()) : failed());
        // Erased after answering; this drops the proxy's own reference to the request.
        fetches_.erase(&ended);
      }));
  // Keyed by raw pointer so the delegate, which receives only a reference, can find and erase the
  // entry.
  fetches_[request.get()] = request;
  request->startAsynchronous();
}
