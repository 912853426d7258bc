/*
 * Turns each responder call into a request on the default network queue with the responder itself
 * attached. It answers questions about its requests by filtering that queue on this responder's
 * address. Field lists are converted first: maps become fields sorted by key, and key/value lists
 * are paired by fieldsFromKeyValues.
 */
#include "net/request_responder.h"

#include "net/network.h"

namespace qx {

FormFields fieldsFromKeyValues(KeyValueList keyValues) {
  FormFields fields;
  // Steps two at a time and stops when no value follows a key, so an odd last key is dropped:
  // {"a", "1", "b"} gives only a=1.
  for (auto it = keyValues.begin(); it != keyValues.end() && std::next(it) != keyValues.end();
       it += 2) {
    // An absent entry ends the list: {"a", "1", "b", nullopt, "c", "2"} also gives only a=1.
    if (!*it || !*std::next(it)) break;
    fields.emplace_back(**it, **std::next(it));
  }
  return fields;
}

}  // namespace qx

namespace {

qx::FormFields fieldsFromMap(const std::map<std::string, std::string>& map) {
  // Fields come out sorted by key, the map's own order.
  return {map.begin(), map.end()};
}

}  // namespace

QXRequestPtr QXRequestResponder::GET(const std::string& url) {
  // shared_from_this needs the responder to be owned by a std::shared_ptr already; the new request
  // then shares that ownership.
  return QXNetwork::defaultQueue().GET(url, false, shared_from_this());
}

QXRequestPtr QXRequestResponder::POST(const std::string& url, const std::string& text) {
  // The text's bytes are sent as they are, with no encoding step.
  return POSTData(url, qx::Bytes(text.begin(), text.end()));
}

QXRequestPtr QXRequestResponder::POSTData(const std::string& url, const qx::Bytes& data) {
  return QXNetwork::defaultQueue().POSTData(url, data, false, shared_from_this());
}

QXRequestPtr QXRequestResponder::POSTDict(const std::string& url,
                                          const std::map<std::string, std::string>& fields) {
  return QXNetwork::defaultQueue().POSTParams(url, fieldsFromMap(fields), false,
                                              shared_from_this());
}

QXRequestPtr QXRequestResponder::POSTParams(const std::string& url, qx::KeyValueList keyValues) {
  return QXNetwork::defaultQueue().POSTParams(url, qx::fieldsFromKeyValues(keyValues), false,
                                              shared_from_this());
}

QXRequestPtr QXRequestResponder::POSTFiles(const std::string& url, const qx::FormFiles& files) {
  return QXNetwork::defaultQueue().POSTFiles(url, files, {}, false, shared_from_this());
}

QXRequestPtr QXRequestResponder::POSTFilesDict(const std::string& url, const qx::FormFiles& files,
                                               const std::map<std::string, std::string>& fields) {
  return QXNetwork::defaultQueue().POSTFiles(url, files, fieldsFromMap(fields), false,
                                             shared_from_this());
}

QXRequestPtr QXRequestResponder::POSTFilesParams(const std::string& url, const qx::FormFiles& files,
                                                 qx::KeyValueList keyValues) {
  return QXNetwork::defaultQueue().POSTFiles(url, files, qx::fieldsFromKeyValues(keyValues), false,
                                             shared_from_this());
}

bool QXRequestResponder::requestingURL() const { return !requests().empty(); }

bool QXRequestResponder::requestingURL(const std::string& url) const {
  return !requests(url).empty();
}

std::vector<QXRequestPtr> QXRequestResponder::requests() const {
  // No URL filter here, so the result holds every queued request whose responder is this object.
  return QXNetwork::defaultQueue().requests(std::nullopt, this);
}

std::vector<QXRequestPtr> QXRequestResponder::requests(const std::string& url) const {
  return QXNetwork::defaultQueue().requests(url, this);
}

void QXRequestResponder::cancelRequests() {
  // Filters by this object's address, the same way requests() does.
  QXNetwork::defaultQueue().cancelRequestByResponder(this);
}
