#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/dispatch_queue.h"
#include "hosts/cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = qx::cli::run(args, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  // Work already due on the background queues (a file being written, an installation) ends
  // first. The queues never stop (delayed work, like the upgrade check, may still be pending), so
  // leave without running static destructors under their feet.
  qx::waitForIdleQueues(std::chrono::seconds(10));
  std::_Exit(code);
}
