#pragma once
// What pages can call: page-side class name ("KestrixClient", "ApiBridge", "XMLHttpRequest") →
// operation name with its colon ("downloadApp:") → the native operation. Built once, on first use,
// from the operation tables of the bridge manager, the bridge and the request dispatcher; read-only
// afterwards, so any thread may read it.

#include <map>
#include <string>

#include "web/page_call.h"

class QXBridgeClassTable {
 public:
  using Methods = std::map<std::string, QXPageMethod>;

  static const QXBridgeClassTable& sharedTable();

  // Nothing for a class or operation that pages cannot call.
  const QXPageMethod* find(const std::string& pageClass, const std::string& method) const;

 private:
  QXBridgeClassTable();
  std::map<std::string, Methods> classes_;
};
