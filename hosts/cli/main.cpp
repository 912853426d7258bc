#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "hosts/cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = qx::cli::run(args, std::cout, std::cerr);
  std::cout.flush();
  std::cerr.flush();
  // The client's queues never stop (their work may still be pending, like the delayed upgrade
  // check); leave without running static destructors under their feet.
  std::_Exit(code);
}
