// Downloads one large file (1 GiB unless a size in MiB is given) from a loopback server through
// the transfer facility and through the curl program, in the same run, and prints the
// throughput of each, their ratio, CPU seconds per GiB for both, and the facility's peak memory.
// The server runs in a child process, so neither client is charged for its work.

#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/run_loop.h"
#include "net/http/http_request.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGiB = 1024.0 * 1024 * 1024;

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;
  std::uintmax_t bytes = 0;
};

double cpuOf(const rusage& u) {
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long residentKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// Child process: serves `size` bytes of a repeating pattern at /big.bin; writes its port to `out`.
[[noreturn]] void serve(std::uint64_t size, int out) {
  prctl(PR_SET_NAME, "bench-server");  // tells it apart in profiles
  auto block = std::make_shared<std::string>(1 << 20, '\0');
  for (std::size_t i = 0; i < block->size(); ++i)
    (*block)[i] = static_cast<char>((i * 131 + i / 4093) & 0xff);
  httplib::Server server;
  server.Get("/big.bin", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(
        size, "application/octet-stream",
        [block](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          std::size_t at = offset % block->size();
          std::size_t n = std::min(length, block->size() - at);
          return sink.write(block->data() + at, n);
        });
  });
  int port = server.bind_to_any_port("127.0.0.1");
  if (write(out, &port, sizeof port) != sizeof port) _exit(1);
  close(out);
  server.listen_after_bind();
  _exit(0);
}

Run throughFacility(const std::string& url, const std::filesystem::path& file) {
  auto loop = std::make_shared<qx::RunLoop>();
  qx::Platform platform;
  platform.mainQueue = loop;
  qx::installPlatform(std::move(platform));

  auto request = qx::HttpRequest::create(url);
  request->setDownloadDestinationPath(file);
  request->setTemporaryFileDownloadPath(file.string() + ".tmp");
  request->setAllowResumeForFileDownloads(true);
  request->setTimeOutSeconds(30);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  auto start = Clock::now();
  request->startAsynchronous();
  loop->runUntil([&] { return request->isFinished(); }, std::chrono::minutes(30));
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  getrusage(RUSAGE_SELF, &after);
  run.cpuSeconds = cpuOf(after) - cpuOf(before);
  if (auto error = request->error())
    std::fprintf(stderr, "facility: %s\n", error->description.c_str());
  run.bytes = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
  return run;
}

Run throughCurl(const std::string& url, const std::filesystem::path& file) {
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execlp("curl", "curl", "-s", "-o", file.c_str(), url.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuSeconds = cpuOf(usage);
  run.bytes = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "curl: exit status %d\n", status);
  return run;
}

Run median(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  return runs[runs.size() / 2];
}

void print(const char* who, const Run& run, std::uint64_t size) {
  std::printf("%-9s %8.2f s  %8.1f MiB/s  %6.2f CPU s/GiB  %s\n", who, run.seconds,
              double(run.bytes) / run.seconds / (1024 * 1024),
              run.cpuSeconds / (double(size) / kGiB),
              run.bytes == size ? "complete" : "INCOMPLETE");
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t size = (argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024) * 1024 * 1024;
  // Fork before any thread exists in this process.
  int fds[2];
  if (pipe(fds) != 0) return 1;
  pid_t server = fork();
  if (server == 0) {
    close(fds[0]);
    serve(size, fds[1]);
  }
  close(fds[1]);
  int port = 0;
  if (read(fds[0], &port, sizeof port) != sizeof port || port <= 0) return 1;
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big.bin";

  qx::test::TempDir dir;
  long rssBefore = residentKiB("VmRSS:");
  // Page-cache writeback of the shared disk dominates the variance: every run starts after a
  // sync, the clients alternate (ABBA...), and the median of each is reported.
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::vector<Run> curlRuns, facilityRuns;
  for (int i = 0; i < 2 * rounds; ++i) {
    bool curlFirst = (i / 2) % 2 == 0;
    bool curlNow = (i % 2 == 0) == curlFirst;
    ::sync();
    auto file = dir / (curlNow ? "curl.bin" : "facility.bin");
    Run run = curlNow ? throughCurl(url, file) : throughFacility(url, file);
    std::filesystem::remove(file);
    (curlNow ? curlRuns : facilityRuns).push_back(run);
  }
  Run curl = median(curlRuns), facility = median(facilityRuns);
  long peak = residentKiB("VmHWM:");
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);

  std::printf("%.0f MiB from 127.0.0.1, median of %d runs each\n", double(size) / (1024 * 1024),
              rounds);
  print("curl", curl, size);
  print("facility", facility, size);
  std::printf("throughput ratio facility/curl: %.2f\n", curl.seconds / facility.seconds);
  std::printf("facility peak RSS: %.1f MiB (%.1f MiB before the downloads)\n", peak / 1024.0,
              rssBefore / 1024.0);
  return curl.bytes == size && facility.bytes == size ? 0 : 1;
}
