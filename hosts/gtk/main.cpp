#include <cstdlib>
#include <iostream>

#include "hosts/gtk/gui_app.h"

int main(int argc, char** argv) {
  int code = 0;
  auto options = qx::gtk_host::parseGuiOptions(std::vector<std::string>(argv + 1, argv + argc),
                                               std::cout, std::cerr, code);
  if (options) code = qx::gtk_host::runGui(*options);
  std::cout.flush();
  std::cerr.flush();
  // The client's services are gone already (runGui owns them); the toolkit's and the web engine's
  // process-lifetime objects are left to the system rather than torn down at exit.
  std::_Exit(code);
}
