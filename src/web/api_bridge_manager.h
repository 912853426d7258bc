#pragma once
// The client's operations for pages ("KestrixClient") and what the client tells pages: package
// state changes (onDownloadStateChange) and the configuration (setConfig).
//
// Page operations run on the main queue and reply to the web view that asked. Broadcasts go to
// every registered web view (QXWebViewManager) that shows a trusted page; they are computed on
// background queues, and the registry is read and the scripts evaluated on the main queue.

#include <string>

#include "base/value.h"
#include "web/bridge_class_table.h"

class QXApiBridgeManager {
 public:
  // Namespace of the keys pages store in the data validity cache, apart from the client's own.
  static constexpr const char* kPageCachePrefix = "page:";

  static QXBridgeClassTable::Methods pageMethods();

  // Registers the engine observer (downloads and installations) of the current Services; later
  // calls do nothing.
  static void attachToEngines();

  // Sends the package's current state to every page, computed on the shared background queue.
  static void appStateChange(const std::string& identifier, const std::string& version);
  // An installation ended: state 1, or 10 when the application cannot be opened.
  static void InstallFinish(const std::string& identifier, const std::string& version);
  // Stores the game's category when the page's game map names all of it.
  static void updateCateToLocal(const std::string& identifier, const qx::Map& game);

  // {"flowControl": the no-image mode}.
  static qx::Value getConfigString();
  // Sends getConfigString to every page.
  static void configChange();

  // The script that tells a page about a package's state.
  static std::string stateChangeScript(const std::string& identifier, const std::string& version,
                                       int state);
  // Evaluates the script, on the main queue, in every registered web view showing a trusted page.
  static void broadcast(const std::string& script);

  // addStat: text with the record separators (backquote, line ends, "=") taken out.
  static std::string cleanStatText(const std::string& text);
};
