#pragma once
// The native screens of the desktop client, drawn from the screen models: my games and the
// download manager (top tabs), settings (more menu), the about window, the guide (start-up) and
// the keyword screen (search tab).
//
// Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/gtk/screen_host.h"

namespace qx::gtk_host {

class NativeScreen {
 public:
  virtual ~NativeScreen() = default;
  // Owned by the screen; the caller adds it to its container.
  virtual GtkWidget* widget() = 0;
  // The main window asks for fresh lists (engine changes, a switch to this tab).
  virtual void reload() {}
  // Shows one of the screen's own parts by name (kestrix-gui --tab); false when it has none.
  virtual bool showPart(const std::string& /*part*/) { return false; }
};

std::unique_ptr<NativeScreen> makeMyGamesScreen(ScreenHost& host);
std::unique_ptr<NativeScreen> makeDownloadManagerScreen(ScreenHost& host);
// noImageChanged is the main window's part of the no-image switch: its web views, the image
// interception and reloading the portal tabs.
std::unique_ptr<NativeScreen> makeSettingsScreen(ScreenHost& host,
                                                 std::function<void(bool noImage)> noImageChanged);
void presentAboutWindow(GtkWindow* parent);
// The guide over those pictures; done runs once, when the user leaves it.
std::unique_ptr<NativeScreen> makeGuideScreen(std::vector<std::string> pictures,
                                              std::function<void()> done);
// The keyword screen; chosen gets the keyword to search for.
std::unique_ptr<NativeScreen> makeSearchWordScreen(
    ScreenHost& host, std::function<void(const std::string& keyword)> chosen);

}  // namespace qx::gtk_host
