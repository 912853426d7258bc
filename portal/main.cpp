// kestrix-portal: serves the sample catalogue until SIGINT or SIGTERM.
//   kestrix-portal --port N --data DIR [--host ADDR] [--catalogue FILE] [--templates DIR]
//     [--prepare] [--lenient-identity] [--throttle BYTES_PER_SECOND] [--drop-after BYTES[:TIMES]]
//     [--status PATH=CODE] [--redirect PATH=URL] [--delay PATH=MS] [--package-size BUNDLE=BYTES]
// kestrix-portal --template-archive FILE --template-version V [--templates DIR] [--portal-url URL]
//   [--with-guide]

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "portal/cli_options.h"
#include "portal/portal_server.h"
#include "portal/template_archive.h"

namespace {

// The archive mode: the client's bundle ships the same page templates the portal serves.
int writeArchive(const qx::portal::CommandLine& line) {
  auto dir = line.options.templateDir.empty() ? qx::portal::defaultTemplateDir()
                                              : line.options.templateDir;
  auto status = qx::portal::writeTemplateArchive(
      dir, line.templateArchive, line.templateVersion, line.portalBaseUrl,
      line.withGuide ? qx::portal::GuidePictures::Included : qx::portal::GuidePictures::Omitted);
  if (!status) std::fprintf(stderr, "kestrix-portal: %s\n", status.message().c_str());
  return status ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(qx::portal::kUsage, stdout);
    return 0;
  }
  auto parsed = qx::portal::parseCommandLine(argc, argv);
  if (!parsed) {
    std::fprintf(stderr, "kestrix-portal: %s\n%s", parsed.status().message().c_str(),
                 qx::portal::kUsage);
    return 2;
  }
  if (!parsed->templateArchive.empty()) return writeArchive(*parsed);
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
