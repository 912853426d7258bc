#include <cstdlib>
#include <iostream>

#include "core/dispatch_queue.h"
#include "hosts/gtk/gui_app.h"

int main(int argc, char** argv) {
  int code = 0;
  auto options = qx::gtk_host::parseGuiOptions(std::vector<std::string>(argv + 1, argv + argc),
                                               std::cout, std::cerr, code);
  if (options) code = qx::gtk_host::runGui(*options);
  std::cout.flush();
  std::cerr.flush();
  // As kestrix: work already due on the background queues ends first, then leave without running
  // static destructors under the queues' feet.
  qx::waitForIdleQueues(std::chrono::seconds(10));
  std::_Exit(code);
}
