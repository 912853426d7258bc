/*
 * Builds the page-callable operation map once and answers lookups by page class, then by operation
 * name, returning null on either miss.
 */
#include "web/bridge_class_table.h"

#include "web/api_bridge.h"
#include "web/api_bridge_manager.h"
#include "web/xml_http_request_dispatcher.h"

const QXBridgeClassTable& QXBridgeClassTable::sharedTable() {
  // Initialised once, even with concurrent first calls, and never deleted, so the returned
  // reference stays valid until the program exits.
  static const auto* table = new QXBridgeClassTable();
  return *table;
}

QXBridgeClassTable::QXBridgeClassTable() {
  classes_["KestrixClient"] = QXApiBridgeManager::pageMethods();
  classes_["ApiBridge"] = QXApiBridge::pageMethods();
  classes_["XMLHttpRequest"] = QXXMLHttpRequestDispatcher::pageMethods();
}

const QXPageMethod* QXBridgeClassTable::find(const std::string& pageClass,
                                             const std::string& method) const {
  auto cls = classes_.find(pageClass);
  if (cls == classes_.end()) return nullptr;
  auto found = cls->second.find(method);
  return found == cls->second.end() ? nullptr : &found->second;
}
