/*
 * Turns the command line into GuiOptions. A table maps each valued flag to the string it fills,
 * and each flag takes the next argument as its value. --tab is checked only after the loop,
 * against startTabNames(), whose order also sets the list of names shown in the help text. Help
 * and every error stop parsing at once, return nothing and set the exit code.
 */
#include "hosts/gtk/gui_options.h"

#include <algorithm>
#include <map>
#include <ostream>

namespace qx::gtk_host {
namespace {

// Declared ahead because usage() prints the tab names before the definition below.
std::string tabNames();

void usage(std::ostream& out) {
  out << "usage: kestrix-gui [--home DIR] [--portal URL] [--device DIR] [--open URL]"
         " [--tab NAME] [--screenshot FILE]\n\n"
      << "  --home DIR         application root (default: KESTRIX_HOME, else "
         "$XDG_DATA_HOME/kestrix)\n"
      << "  --portal URL       portal base address (default: KESTRIX_PORTAL, else "
         "http://127.0.0.1:18080)\n"
      << "  --device DIR       the virtual device's directory (default: KESTRIX_DEVICE, else "
         "<home>/Device)\n"
      << "  --open URL         open this page as if followed from a link: local and portal pages\n"
      << "                     in the local browser, any other in the web browser\n"
      << "  --tab NAME         show this tab first: " << tabNames() << "\n"
      << "  --screenshot FILE  write a PNG of the window once the page has loaded, then exit\n";
}

std::string tabNames() {
  std::string names;
  // Joins the names in table order with ", ", with no separator before the first: "recommend,
  // category, …, guide".
  for (const auto& [name, tab] : startTabNames()) names += (names.empty() ? "" : ", ") + name;
  return names;
}

}  // namespace

const std::vector<std::pair<std::string, StartTab>>& startTabNames() {
  // Built once on the first call. Its order is what tabNames() prints, and the --tab lookup takes
  // the first matching name.
  static const std::vector<std::pair<std::string, StartTab>> names = {
      {"recommend", StartTab::Recommend},
      {"category", StartTab::Category},
      {"ranking", StartTab::Ranking},
      {"search", StartTab::Search},
      {"searchword", StartTab::SearchWord},
      {"mygames", StartTab::MyGames},
      {"updates", StartTab::Updates},
      {"favourites", StartTab::Favourites},
      {"downloads", StartTab::Downloads},
      {"downloaded", StartTab::Downloaded},
      {"settings", StartTab::Settings},
      {"about", StartTab::About},
      {"guide", StartTab::Guide}};
  return names;
}

std::optional<GuiOptions> parseGuiOptions(const std::vector<std::string>& args, std::ostream& out,
                                          std::ostream& err, int& exitCode) {
  GuiOptions options;
  std::string tab;
  // The --tab value is kept as text here and turned into a StartTab only after the loop. So a bad
  // tab name is reported only when every flag has parsed.
  const std::map<std::string, std::string*> valued = {{"--home", &options.home},
                                                      {"--portal", &options.portal},
                                                      {"--device", &options.device},
                                                      {"--open", &options.open},
                                                      {"--tab", &tab},
                                                      {"--screenshot", &options.screenshot}};
  for (size_t i = 0; i < args.size(); ++i) {
    // Help counts only if it is reached before any error. "--bogus --help" fails with 2, while
    // "--help --bogus" prints usage to out and returns 0.
    if (args[i] == "--help" || args[i] == "-h") {
      usage(out);
      exitCode = 0;
      return std::nullopt;
    }
    auto option = valued.find(args[i]);
    // A flag in last place has no value: "--home" alone fails with "--home needs a value" and exit
    // code 2. Otherwise the next argument becomes the value whatever it looks like, and a repeated
    // flag keeps its last value.
    if (option == valued.end() || i + 1 == args.size()) {
      err << "kestrix-gui: "
          << (option == valued.end() ? "unknown argument " + args[i] : args[i] + " needs a value")
          << "\n";
      usage(err);
      exitCode = 2;
      return std::nullopt;
    }
    *option->second = args[++i];
  }
  // An empty --tab value leaves tab unset, as if no --tab had been given.
  if (!tab.empty()) {
    const auto& names = startTabNames();
    auto named = std::find_if(names.begin(), names.end(),
                              [&](const auto& entry) { return entry.first == tab; });
    if (named == names.end()) {
      err << "kestrix-gui: no tab is named " << tab << " (" << tabNames() << ")\n";
      exitCode = 2;
      return std::nullopt;
    }
    options.tab = named->second;
  }
  return options;
}

}  // namespace qx::gtk_host
