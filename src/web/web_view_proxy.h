#pragma once
// Page images answered natively. The host's web views send every page image to the client's
// image scheme (page_image_address.h); the host hands each such request here with the kind of
// browser that asked, and gets one answer back:
// - in the no-image mode (QXBrowser::flowControl), an empty image answer, so nothing is fetched;
// - a local browser's images come through the image pre-cache (one transfer per address, a file
//   kept under Image Cache, resumable);
// - the web browser's images are fetched once, in memory, and not kept;
// - bytes go out as they came, with the type their first bytes show (a GIF stays a GIF);
// - an image that could not be had is answered 500 ":(", so the page shows a broken image.
//
// Threads: main queue; the answer comes there, at once or later.

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "base/bytes.h"
#include "net/http/http_types.h"

// One native answer to a web view request.
struct QXWebViewResponse {
  int status = 200;
  std::string contentType;  // empty: none
  qx::Bytes body;

  static QXWebViewResponse respondWithData(qx::Bytes body);
  static QXWebViewResponse respondWithError(int status, const std::string& text);
  static QXWebViewResponse emptyImage();
};

class QXWebViewProxy {
 public:
  enum class Browser { Local, Web };
  using Answer = std::function<void(QXWebViewResponse)>;

  static QXWebViewProxy& sharedInstance();
  ~QXWebViewProxy();

  // `url` is a page image address (isPageImageAddress).
  void answerImage(const std::string& url, Browser browser, Answer answer);
  // Answers still to come; a screenshot waits for none.
  std::size_t pendingCount() const { return pending_; }

 private:
  QXWebViewProxy() = default;
  void fetchInMemory(const std::string& url, Answer answer);
  Answer counted(Answer answer);

  std::size_t pending_ = 0;
  std::map<const qx::HttpRequest*, qx::HttpRequestPtr> fetches_;
};
