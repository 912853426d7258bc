#pragma once
// The page operations of "XMLHttpRequest" and the registry of live requests, keyed by the calling
// web view and the page's request id, so two pages using the same ids never meet. A create over a
// live id cancels the earlier request. Every request leaves the registry when it ends (answered,
// answered from the cache, failed, aborted), and the page is told to delete its object.
//
// Threads: main queue; mutex_ guards the registry all the same, as completion reaches it from the
// transfer facility's callbacks.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "web/bridge_class_table.h"
#include "web/xml_http_request.h"

class QXXMLHttpRequestDispatcher {
 public:
  using Key = std::pair<int, std::string>;  // web view id, request id as script literal

  static QXBridgeClassTable::Methods pageMethods();

  // The live request of the call's web view and "id"; none when there is none.
  static std::shared_ptr<QXXMLHttpRequest> getXHRObject(const QXPageCall& call);
  static size_t liveCount();

 private:
  static void create(const QXPageCall& call);
  static void open(const QXPageCall& call);
  static void send(const QXPageCall& call);
  static void setRequestHeader(const QXPageCall& call);
  static void overrideMimeType(const QXPageCall& call);
  static void abort(const QXPageCall& call);

  static std::shared_ptr<QXXMLHttpRequest> createObject(const QXPageCall& call);
  static void freeXMLHttpRequestObject(QXXMLHttpRequest& request);
};
