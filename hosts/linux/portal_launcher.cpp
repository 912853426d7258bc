/*
 * Makes sure an HTTP portal is listening on a loopback port. ensurePortalRunning checks the base
 * URL and probes it with a HEAD request through libcurl. Only when nothing answers does it create
 * the data directory, spawn the portal program detached and poll until it answers or the launch
 * time-out runs out. portalExecutable picks the program to run, and spawnDetached runs it with
 * posix_spawn; two small owner types release the spawn descriptions on every return path.
 */
#include "hosts/linux/portal_launcher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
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
  // strtol must consume the whole string, so "80x" stops at "x" and is refused; "", "0" and
  // "70000" are refused as well.
  if (port.empty() || *end != '\0' || n <= 0 || n > 65535) return std::nullopt;
  return static_cast<int>(n);
}

// Swallows any body that libcurl delivers, instead of letting its default write it to stdout.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// Owners of the spawn descriptions, so every return path releases them.
struct SpawnActions {
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  posix_spawn_file_actions_t actions;
};
struct SpawnAttributes {
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  posix_spawnattr_t attributes;
};

// Starts the portal in a session of its own, with no terminal, its output in the log and nothing
// else inherited, so it outlives this process. posix_spawn rather than fork: this process has
// threads, and a forked child of a threaded process must not allocate before exec.
Result<pid_t> spawnDetached(const std::vector<std::string>& args,
                            const std::filesystem::path& log) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  SpawnActions files;
  // These actions run in the child in this order: stdin from /dev/null, stdout appended to the
  // log, stderr duplicated from stdout, and then every higher descriptor closed, so no other
  // descriptor of this process leaks in.
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&files.actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1);
  SpawnAttributes session;
  // A new session separates the child from this process's controlling terminal and process group,
  // so a hangup of that terminal does not reach it.
  posix_spawnattr_setflags(&session.attributes, POSIX_SPAWN_SETSID);
  pid_t portal = -1;
  const int error =
      posix_spawn(&portal, argv[0], &files.actions, &session.attributes, argv.data(), environ);
  // posix_spawn returns the error number rather than setting errno.
  if (error != 0) return Status::error("cannot run " + args[0] + ": " + std::strerror(error));
  return portal;
}

}  // namespace

bool portalAnswers(const std::string& baseUrl, std::chrono::milliseconds timeout) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return false;
  std::string url = baseUrl + "/index.html";
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // NOBODY makes the probe a HEAD request; NOSIGNAL stops libcurl from using signals for its
  // time-out, which matters in a threaded process.
  curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, discard);
  if (curl_easy_perform(curl.get()) != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  // Any HTTP status counts, 404 or 500 included; a status of 0 means no response code was
  // received.
  return status > 0;
}

std::filesystem::path portalExecutable() {
  // An empty environment value counts as unset.
  if (const char* program = std::getenv("KESTRIX_PORTAL_PROGRAM"); program && *program)
    return program;
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    auto beside = self.parent_path() / "kestrix-portal";
    if (std::filesystem::exists(beside, ec)) return beside;
  }
  // The path set at build time, used when the running program's path cannot be read or no portal
  // sits beside it.
  return KESTRIX_PORTAL_EXECUTABLE;
}

Result<pid_t> ensurePortalRunning(const PortalLaunch& launch) {
  auto port = loopbackPort(launch.baseUrl);
  if (!port)
    return Status::error("the embedded portal only runs at http://127.0.0.1:PORT, not " +
                         launch.baseUrl);
  // A pid of 0 tells the caller that a portal was already answering and nothing was started.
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
  // Each pass may take up to 500 ms for the probe plus a 50 ms pause, so the last probe can end
  // about 550 ms after the deadline. With the default 15 s and every probe timing out, that is
  // roughly 27 probes.
  while (std::chrono::steady_clock::now() < deadline) {
    if (portalAnswers(launch.baseUrl, std::chrono::milliseconds(500))) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Status::error("kestrix-portal started but did not answer at " + launch.baseUrl + " (see " +
                       (launch.dataDir / "portal.log").string() + ")");
}

}  // namespace qx::linux_host
