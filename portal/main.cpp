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

  // The first line on standard output names the address, so that a parent that asked for
  // port 0 learns the port.
  parsed->options.onListening = [host = parsed->options.host](int port) {
    std::printf("kestrix-portal listening on http://%s:%d\n", host.c_str(), port);
    std::fflush(stdout);
  };
  qx::portal::PortalServer server(parsed->options);
  std::thread([&server, signals] {
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
  }).detach();
  qx::portal::applySwitches(server, *parsed);
  auto status = server.run();
  if (!status) {
    std::fprintf(stderr, "kestrix-portal: %s\n", status.message().c_str());
    return 1;
  }
  return 0;
}
