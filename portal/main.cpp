// kestrix-portal: serves the sample catalogue until SIGINT or SIGTERM.
//   kestrix-portal --port N --data DIR [--host ADDR] [--catalogue FILE] [--templates DIR]
//     [--prepare] [--lenient-identity] [--throttle BYTES_PER_SECOND] [--drop-after BYTES[:TIMES]]
//     [--status PATH=CODE] [--redirect PATH=URL] [--delay PATH=MS] [--package-size BUNDLE=BYTES]

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "portal/cli_options.h"
#include "portal/portal_server.h"

int main(int argc, char** argv) {
  auto parsed = qx::portal::parseCommandLine(argc, argv);
  if (!parsed) {
    std::fprintf(stderr, "kestrix-portal: %s\n%s", parsed.status().message().c_str(),
                 qx::portal::kUsage);
    return 2;
  }
  // Signals are taken by a thread of their own, which stops the server cleanly.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  qx::portal::PortalServer server(parsed->options);
  std::thread([&server, signals] {
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
  }).detach();
  qx::portal::applySwitches(server, *parsed);
  std::fprintf(stderr, "kestrix-portal: serving on %s:%d\n", parsed->options.host.c_str(),
               parsed->options.port);
  auto status = server.run();
  if (!status) {
    std::fprintf(stderr, "kestrix-portal: %s\n", status.message().c_str());
    return 1;
  }
  return 0;
}
