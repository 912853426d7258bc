#include <iostream>

#include "core/services.h"
#include "hosts/cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Destroyed before main returns: work already due on the background queues (a file being
  // written, an installation) ends first, then the engines and queues go.
  qx::Services services;
  return qx::cli::run(args, std::cout, std::cerr);
}
