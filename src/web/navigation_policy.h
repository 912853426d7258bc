#pragma once
// Where a navigation of a browser screen goes. The local browser shows the client's templates:
// a detail page opens the game-detail screen, another template page a typed local browser, a
// remote page the web browser; store pages and other schemes leave the client. The web browser
// shows remote pages and sends only store pages and other schemes out.
//
// The rules apply to link and form navigations. Other loads (a frame's document, script
// navigations, back and forward, reloads) stay where they are, except that a script may open a
// game-detail page as a link would. Pure functions; any thread.

#include <string>

#include "platform/web_view.h"

namespace qx {

struct NavigationOutcome {
  enum class Action {
    None,
    OpenWebBrowser,    // url in the web browser
    OpenLocalBrowser,  // url in a typed local browser of `type`
    OpenExternally,    // url with the desktop's handler (store pages, store links as http)
    OpenApplication,   // url with the application launcher (another application's scheme)
  };
  bool allow = true;  // whether the browser itself goes on with the navigation
  Action action = Action::None;
  std::string url;
  int type = 0;

  bool operator==(const NavigationOutcome&) const = default;
};

// The local browser's decision. canOpenApplication tells whether the launcher takes the url.
NavigationOutcome localBrowserNavigation(const NavigationRequest& request, bool canOpenApplication);
// The web browser's decision.
NavigationOutcome webBrowserNavigation(const NavigationRequest& request, bool canOpenApplication);

}  // namespace qx
