#pragma once
// kestrix-gui [--home DIR] [--portal URL] [--device DIR] [--open URL] [--tab NAME]
// [--screenshot FILE]: the global options of kestrix, the page to open first, the tab to show, and
// a PNG to write once it has loaded.

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx::gtk_host {

// The tabs and screens --tab names.
enum class StartTab {
  Recommend,
  Category,
  Ranking,
  Search,
  SearchWord,
  MyGames,
  Updates,
  Favourites,
  Downloads,
  Downloaded,
  Settings,
  About,
  Guide
};
// The name of each, as --tab takes it.
const std::vector<std::pair<std::string, StartTab>>& startTabNames();

struct GuiOptions {
  std::string home;
  std::string portal;
  std::string device;
  std::string open;             // empty: the local home page
  std::string screenshot;       // empty: keep running
  std::optional<StartTab> tab;  // none: the start a user gets, guide included
};

// The options, or nothing with `exitCode` set (0 after --help, 2 after a usage error, told on
// the streams).
std::optional<GuiOptions> parseGuiOptions(const std::vector<std::string>& args, std::ostream& out,
                                          std::ostream& err, int& exitCode);

}  // namespace qx::gtk_host
