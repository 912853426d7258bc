/*
 * Starts the portal for tests, either inside the test process or as a forked kestrix-portal. The
 * forked one gives its address in the first line it prints, read through a pipe within 20 seconds;
 * its destructor stops it with SIGTERM and reaps it.
 */
#include "support/portal_fixture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace qx::test {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

// Reads the child's first output line ("kestrix-portal listening on URL"), with a time bound.
std::string readFirstLine(int fd) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The 100 ms poll keeps the deadline checked while the child prints nothing.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

}  // namespace

PortalFixture::PortalFixture(portal::PortalOptions options) {
  if (options.dataDir.empty()) options.dataDir = temp_.path() / "portal";
  dataDir_ = options.dataDir;
  server_ = std::make_unique<portal::PortalServer>(std::move(options));
  // A failed start only records a test failure; construction still completes.
  if (auto s = server_->start(); !s) ADD_FAILURE() << "the portal did not start: " << s.message();
}

std::string PortalFixture::protocolUrl(const std::string& path, const std::string& extra) const {
  // The identity parameters join with ? or & depending on whether the path already has a query: /a
  // gives /a?platform=..., while /a?x=1 gives /a?x=1&platform=....
  std::string url =
      baseUrl() + path + (path.find('?') == std::string::npos ? "?" : "&") + kTestIdentityQuery;
  return extra.empty() ? url : url + "&" + extra;
}

std::filesystem::path portalExecutable() { return KESTRIX_PORTAL_EXECUTABLE; }

Result<std::unique_ptr<PortalProcess>> PortalProcess::start(
    const std::filesystem::path& dataDir, const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args = {portalExecutable().string(), "--port", "0", "--data",
                                   dataDir.string()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  int out[2];
  if (pipe(out) != 0) return Status::error("cannot create a pipe for kestrix-portal");
  pid_t pid = fork();
  if (pid < 0) return Status::error("cannot fork kestrix-portal");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent drops its write end so read sees end-of-file when the child exits early, as after a
  // failed exec.
  close(out[1]);
  std::string line = readFirstLine(out[0]);
  close(out[0]);
  auto at = line.find("http://");
  std::unique_ptr<PortalProcess> process(
      new PortalProcess(pid, at == std::string::npos ? "" : line.substr(at)));
  if (process->baseUrl_.empty())
    return Status::error("kestrix-portal did not announce its address");
  return process;
}

int PortalProcess::stop() {
  if (stopped_) return exitStatus_;
  stopped_ = true;
  kill(pid_, SIGTERM);
  int status = 0;
  // exitStatus_ stays -1 when the child died of a signal; stopped_ makes later calls return the
  // same value.
  if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
  return exitStatus_;
}

PortalProcess::~PortalProcess() { stop(); }

}  // namespace qx::test
