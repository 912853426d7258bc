/*
 * Factory functions that build each concrete native screen behind the NativeScreen interface, so
 * callers need only this header. Each passes on just the host or callbacks its screen takes and
 * drops the rest.
 */
#include "hosts/gtk/native_screens.h"

#include "hosts/gtk/screens/about_window.h"
#include "hosts/gtk/screens/download_manager_screen.h"
#include "hosts/gtk/screens/guide_screen.h"
#include "hosts/gtk/screens/my_games_screen.h"
#include "hosts/gtk/screens/search_word_screen.h"
#include "hosts/gtk/screens/settings_screen.h"

namespace qx::gtk_host {

std::unique_ptr<NativeScreen> makeMyGamesScreen(ScreenHost& host) {
  return std::make_unique<MyGamesScreen>(host);
}

// The host is ignored here: the download manager screen is built without one.
std::unique_ptr<NativeScreen> makeDownloadManagerScreen(ScreenHost&) {
  return std::make_unique<DownloadManagerScreen>();
}

// Only the no-image callback reaches the settings screen; the host goes unused.
std::unique_ptr<NativeScreen> makeSettingsScreen(ScreenHost&,
                                                 std::function<void(bool)> noImageChanged) {
  return std::make_unique<SettingsScreen>(std::move(noImageChanged));
}

void presentAboutWindow(GtkWindow* parent) { showAboutWindow(parent); }

std::unique_ptr<NativeScreen> makeGuideScreen(std::vector<std::string> pictures,
                                              std::function<void()> done) {
  return std::make_unique<GuideScreen>(pictures, std::move(done));
}

std::unique_ptr<NativeScreen> makeSearchWordScreen(ScreenHost& host,
                                                   std::function<void(const std::string&)> chosen) {
  return std::make_unique<SearchWordScreen>(host, std::move(chosen));
}

}  // namespace qx::gtk_host
