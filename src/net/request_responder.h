#pragma once
// What every responder of the network engine can do: issue GET and POST requests with itself as
// the responder, ask for and cancel its own requests, and hear each state change and progress
// step of them in handleRequest (empty by default). A request holds its responder strongly, so a
// responder is owned by a std::shared_ptr and stays alive while its requests run.
//
// Requests are made and heard on the main queue (asynchronous ones start through a main-queue
// timer).

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "net/request.h"

namespace qx {
// Form fields, in order.
using FormFields = std::vector<std::pair<std::string, std::string>>;
// File parts: name -> content (a text, written as UTF-8, or data).
using FormFiles = std::map<std::string, Value>;
// "key, value, key, value, ..." ending at the first absent key or value.
using KeyValueList = std::initializer_list<std::optional<std::string>>;
FormFields fieldsFromKeyValues(KeyValueList keyValues);
}  // namespace qx

class QXRequestResponder : public std::enable_shared_from_this<QXRequestResponder> {
 public:
  virtual ~QXRequestResponder() = default;
  // Called at every state change and progress step of this responder's requests.
  virtual void handleRequest(const QXRequestPtr& /*request*/) {}
  bool isRequestResponder() const { return true; }

  // Each returns the new request, or none when the engine is offline or the GET's URL is blocked.
  QXRequestPtr GET(const std::string& url);
  QXRequestPtr POST(const std::string& url, const std::string& text);
  QXRequestPtr POSTData(const std::string& url, const qx::Bytes& data);
  QXRequestPtr POSTDict(const std::string& url, const std::map<std::string, std::string>& fields);
  QXRequestPtr POSTParams(const std::string& url, qx::KeyValueList keyValues);
  QXRequestPtr POSTFiles(const std::string& url, const qx::FormFiles& files);
  QXRequestPtr POSTFilesDict(const std::string& url, const qx::FormFiles& files,
                             const std::map<std::string, std::string>& fields);
  QXRequestPtr POSTFilesParams(const std::string& url, const qx::FormFiles& files,
                               qx::KeyValueList keyValues);

  bool requestingURL() const;
  bool requestingURL(const std::string& url) const;
  std::vector<QXRequestPtr> requests() const;
  std::vector<QXRequestPtr> requests(const std::string& url) const;
  void cancelRequests();
};
