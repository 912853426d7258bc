#pragma once
// kestrix-gui [--home DIR] [--portal URL] [--device DIR] [--open URL] [--screenshot FILE]:
// the global options of kestrix, the page to open first, and a PNG to write once it has loaded.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace qx::gtk_host {

struct GuiOptions {
  std::string home;
  std::string portal;
  std::string device;
  std::string open;        // empty: the local home page
  std::string screenshot;  // empty: keep running
};

// The options, or nothing with `exitCode` set (0 after --help, 2 after a usage error, told on
// the streams).
std::optional<GuiOptions> parseGuiOptions(const std::vector<std::string>& args, std::ostream& out,
                                          std::ostream& err, int& exitCode);

}  // namespace qx::gtk_host
