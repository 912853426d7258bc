#include "hosts/linux/portal_launcher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace qx::linux_host {
namespace {

constexpr char kLoopbackPrefix[] = "http://127.0.0.1:";

std::optional<int> loopbackPort(const std::string& baseUrl) {
  if (baseUrl.rfind(kLoopbackPrefix, 0) != 0) return std::nullopt;
  std::string port = baseUrl.substr(sizeof kLoopbackPrefix - 1);
  while (!port.empty() && port.back() == '/') port.pop_back();
  char* end = nullptr;
  long n = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || *end != '\0' || n <= 0 || n > 65535) return std::nullopt;
  return static_cast<int>(n);
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// Reads exactly `size` bytes unless the pipe ends first; the count read.
size_t readFully(int fd, void* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, static_cast<char*>(out) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// In the grandchild: a session of its own, no terminal, output to the log, nothing inherited.
[[noreturn]] void execPortal(const std::vector<std::string>& args, const std::filesystem::path& log,
                             int report) {
  int in = open("/dev/null", O_RDONLY);
  int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(out, STDERR_FILENO);
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != report) close(fd);
  }
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  int error = errno;
  (void)!write(report, &error, sizeof error);
  _exit(127);
}

// Forks twice so that the portal is adopted by init and outlives this process; the pipe
// (closed on exec) carries the portal's pid, then an errno when exec failed.
Result<pid_t> spawnDetached(const std::vector<std::string>& args,
                            const std::filesystem::path& log) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    return Status::error("cannot create a pipe: " + std::string(std::strerror(errno)));
  pid_t child = fork();
  if (child < 0) return Status::error("cannot fork: " + std::string(std::strerror(errno)));
  if (child == 0) {
    close(report[0]);
    setsid();
    pid_t portal = fork();
    if (portal == 0) execPortal(args, log, report[1]);
    (void)!write(report[1], &portal, sizeof portal);
    _exit(portal < 0 ? 1 : 0);
  }
  close(report[1]);
  waitpid(child, nullptr, 0);
  pid_t portal = -1;
  int execError = 0;
  bool gotPid = readFully(report[0], &portal, sizeof portal) == sizeof portal && portal > 0;
  bool execFailed =
      gotPid && readFully(report[0], &execError, sizeof execError) == sizeof execError;
  close(report[0]);
  if (!gotPid) return Status::error("cannot start " + args[0]);
  if (execFailed) return Status::error("cannot run " + args[0] + ": " + std::strerror(execError));
  return portal;
}

}  // namespace

bool portalAnswers(const std::string& baseUrl, std::chrono::milliseconds timeout) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return false;
  std::string url = baseUrl + "/index.html";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discard);
  if (curl_easy_perform(curl.get()) != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  return status > 0;
}

std::filesystem::path portalExecutable() {
  if (const char* program = std::getenv("KESTRIX_PORTAL_PROGRAM"); program && *program)
    return program;
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = self.parent_path() / "kestrix-portal";
    if (std::filesystem::exists(beside, ec)) return beside;
  }
  return KESTRIX_PORTAL_EXECUTABLE;
}

Result<pid_t> ensurePortalRunning(const PortalLaunch& launch) {
  auto port = loopbackPort(launch.baseUrl);
  if (!port)
    return Status::error("the embedded portal only runs at http://127.0.0.1:PORT, not " +
                         launch.baseUrl);
  if (portalAnswers(launch.baseUrl, std::chrono::milliseconds(1000))) return pid_t{0};
  std::error_code ec;
  std::filesystem::create_directories(launch.dataDir, ec);
  if (ec) return Status::error("cannot create " + launch.dataDir.string() + ": " + ec.message());
  auto program = launch.executable.empty() ? portalExecutable() : launch.executable;
  auto pid = spawnDetached(
      {program.string(), "--port", std::to_string(*port), "--data", launch.dataDir.string()},
      launch.dataDir / "portal.log");
  if (!pid) return pid;
  // Wait, bounded, for the new portal to bind and answer.
  auto deadline = std::chrono::steady_clock::now() + launch.timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (portalAnswers(launch.baseUrl, std::chrono::milliseconds(500))) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Status::error("kestrix-portal started but did not answer at " + launch.baseUrl + " (see " +
                       (launch.dataDir / "portal.log").string() + ")");
}

}  // namespace qx::linux_host
