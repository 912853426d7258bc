// The download engine against other download tools, and its own bookkeeping costs.
//
// Part 1: three packages of N MiB (512 unless given as the first argument) from kestrix-portal, a
// process of its own, fetched at once through the engine, then with `aria2c -j3`, then with three
// parallel `curl` processes. Prints each tool's wall time, aggregate throughput, CPU seconds per
// GiB, the throughput ratio against the engine, and the engine process's peak memory.
//
// Part 2: with 100, 1,000 and 5,000 records in the download list, the cost of one add, one pause
// and one queue-file write (median of repeated runs; every one of them rewrites the queue file).

#include "apps/download_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/stored_list.h"
#include "net/http/http_request.h"
#include "support/portal_fixture.h"
#include "support/sandbox_platform.h"
#include "support/temp_dir.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr double kGiB = 1024.0 * 1024 * 1024;
// Three games of the portal's catalogue and the names under which it serves their packages.
struct Package {
  const char* bundle;
  const char* file;
};
const Package kPackages[] = {{"com.kestrix.games.ironsquad", "IronSquad-1.5.ipa"},
                             {"com.kestrix.games.turbodrift", "TurboDrift-1.7.ipa"},
                             {"com.kestrix.games.castlerise", "CastleRise-3.3.ipa"}};

double cpuOf(const rusage& u) {
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double selfCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return cpuOf(u);
}

long statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}

struct Run {
  const char* tool;
  double seconds = 0, cpuSeconds = 0;
  std::uint64_t bytes = 0;
  int dropped = 0;  // attempts that did not bring every byte (the server cut a connection)
};

constexpr int kRuns = 3;

// Repeats the attempt until kRuns of them brought all `total` bytes (at most 3 * kRuns
// attempts); the median of those by wall time.
template <class Attempt>
Run medianOfComplete(Attempt attempt, std::uint64_t total) {
  std::vector<Run> complete;
  int dropped = 0;
  for (int i = 0; i < 3 * kRuns && complete.size() < kRuns; ++i) {
    Run run = attempt();
    if (run.bytes == total) {
      complete.push_back(run);
    } else {
      ++dropped;
    }
  }
  if (complete.empty()) return Run{"(none complete)"};
  std::sort(complete.begin(), complete.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  Run median = complete[complete.size() / 2];
  median.dropped = dropped;
  return median;
}

std::uint64_t sizeOf(const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// Starts a program; its output goes to /dev/null.
pid_t spawn(std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for the children; their CPU time.
double reap(const std::vector<pid_t>& children) {
  double cpu = 0;
  for (pid_t pid : children) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cpu += cpuOf(usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      std::fprintf(stderr, "a child ended with status %d\n",
                   WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return cpu;
}

Run throughEngine(const std::vector<std::string>& urls) {
  static int attempt = 0;
  ++attempt;
  auto& engine = QXDownloadEngine::downloadEngine();
  std::vector<QXDownloadRecordPtr> records;
  for (size_t i = 0; i < urls.size(); ++i) {
    auto record = std::make_shared<QXDownloadRecord>();
    record->identifier.set(kPackages[i].bundle);
    record->gameID.set(std::string(kPackages[i].bundle) + "_" + std::to_string(attempt));
    record->url.set(urls[i]);
    records.push_back(record);
  }
  double cpu = selfCpu();
  auto start = SteadyClock::now();
  for (const auto& record : records) engine.addWithDownloadRecord(record);
  auto ended = [&] {
    return std::all_of(records.begin(), records.end(), [](const auto& r) {
      return r->dowloadState == QXDownloadStateFinished || r->dowloadState == QXDownloadStateFailed;
    });
  };
  static_cast<qx::RunLoop&>(*qx::platform().mainQueue).runUntil(ended, std::chrono::minutes(30));
  Run run{"engine"};
  run.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  run.cpuSeconds = selfCpu() - cpu;
  for (const auto& record : records) {
    run.bytes += sizeOf(*record->downloadPath.get());
    auto request = record->request.get();
    if (auto error = request ? request->error() : std::nullopt)
      std::fprintf(stderr, "engine: %s: %s\n", record->url.get()->c_str(),
                   error->description.c_str());
    else if (record->isFailed)
      std::fprintf(stderr, "engine: %s: status %d\n", record->url.get()->c_str(),
                   request->responseStatusCode());
  }
  for (const auto& record : records) {
    engine.cancelWithGameID(record->gameID.get());
    std::filesystem::remove(*record->downloadPath.get());
    std::filesystem::remove(*record->tempPath.get());
  }
  return run;
}

Run throughPrograms(const char* tool, const std::vector<std::vector<std::string>>& commands,
                    const std::vector<std::filesystem::path>& files) {
  auto start = SteadyClock::now();
  std::vector<pid_t> children;
  for (const auto& command : commands) children.push_back(spawn(command));
  Run run{tool};
  run.cpuSeconds = reap(children);
  run.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  for (const auto& file : files) {
    run.bytes += sizeOf(file);
    std::filesystem::remove(file);
  }
  return run;
}

void transfers(std::uint64_t mib) {
  qx::test::TempDir dir;
  std::vector<std::string> args;
  for (const auto& package : kPackages)
    args.insert(args.end(),
                {"--package-size", std::string(package.bundle) + "=" + std::to_string(mib << 20)});
  auto portal = qx::test::PortalProcess::start(dir / "portal", args);
  if (!portal) {
    std::fprintf(stderr, "%s\n", portal.status().message().c_str());
    return;
  }
  std::vector<std::string> urls;
  for (const auto& package : kPackages)
    urls.push_back((*portal)->baseUrl() + "/files/packages/" + package.file);
  // The portal makes a package on its first request; make them all before timing anything.
  std::vector<std::vector<std::string>> warm;
  for (const auto& url : urls) warm.push_back({"curl", "-s", "-r", "0-0", "-o", "/dev/null", url});
  throughPrograms("warm-up", warm, {});

  auto out = dir / "out";
  std::filesystem::create_directories(out);
  std::ofstream(dir / "urls.txt") << urls[0] << "\n" << urls[1] << "\n" << urls[2] << "\n";
  std::vector<std::filesystem::path> files;
  for (const auto& url : urls) files.push_back(out / url.substr(url.rfind('/') + 1));
  std::vector<std::vector<std::string>> aria{{"aria2c", "-q", "-j3", "--file-allocation=none",
                                              "--allow-overwrite=true", "-d", out.string(), "-i",
                                              (dir / "urls.txt").string()}};
  std::vector<std::vector<std::string>> curls;
  for (size_t i = 0; i < urls.size(); ++i)
    curls.push_back({"curl", "-s", "-o", files[i].string(), urls[i]});

  std::uint64_t total = 3 * (mib << 20);
  std::vector<Run> runs{medianOfComplete([&] { return throughEngine(urls); }, total)};
  long peakKiB = statusKiB("VmHWM:");
  runs.push_back(
      medianOfComplete([&] { return throughPrograms("aria2c -j3", aria, files); }, total));
  runs.push_back(
      medianOfComplete([&] { return throughPrograms("3 x curl", curls, files); }, total));

  std::printf(
      "three packages of %llu MiB at once from kestrix-portal; median of %d complete runs\n",
      static_cast<unsigned long long>(mib), kRuns);
  std::printf("%-11s %9s %12s %12s %16s  %s\n", "tool", "wall s", "MiB/s", "CPU s/GiB",
              "engine speed vs", "incomplete runs dropped");
  for (const auto& run : runs) {
    double rate = double(run.bytes) / run.seconds / (1 << 20);
    double engineRate = double(runs[0].bytes) / runs[0].seconds / (1 << 20);
    std::printf("%-11s %9.2f %12.1f %12.2f %16.2f  %d\n", run.tool, run.seconds, rate,
                run.cpuSeconds / (double(total) / kGiB), engineRate / rate, run.dropped);
  }
  std::printf("engine process peak RSS: %.1f MiB\n\n", double(peakKiB) / 1024);
}

// A loopback port that accepts connections and never answers, so requests stay queued or
// running without moving bytes.
int silentPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(fd, 64);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

template <class F>
std::pair<double, double> medianMs(int times, F&& f) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < times; ++i) {
    double c = selfCpu();
    auto start = SteadyClock::now();
    f(i);
    wall.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    cpu.push_back((selfCpu() - c) * 1000);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

void overhead() {
  auto& engine = QXDownloadEngine::downloadEngine();
  std::string base = "http://127.0.0.1:" + std::to_string(silentPort()) + "/";
  std::printf(
      "engine bookkeeping (median of 15; wall ms / CPU ms; each one rewrites the queue file)\n");
  std::printf("%8s %18s %18s %18s\n", "records", "add", "pause", "queue-file write");
  for (int count : {100, 1000, 5000}) {
    std::vector<qx::Map> stored;
    for (int i = 0; i < count; ++i) {
      QXDownloadRecord record;
      record.gameID.set("com.bench.game" + std::to_string(i) + "_1.0");
      record.identifier.set("com.bench.game" + std::to_string(i));
      record.url.set(base + "game" + std::to_string(i) + ".ipa");
      record.displayName.set("Game " + std::to_string(i));
      record.contentLenth = 300 << 20;
      record.tempLenth = 100 << 20;
      stored.push_back(record.encode());
    }
    qx::writeStoredRecords(QXDownloadEngine::getDownloadingCfgPath(), stored);
    engine.loadDownloadingCfg();
    auto gameID = [](int i) { return "com.bench.game" + std::to_string(i) + "_1.0"; };
    auto add = medianMs(15, [&](int i) { engine.resumeWithGameID(gameID(i)); });
    auto pause = medianMs(15, [&](int i) { engine.pauseWithGameID(gameID(i)); });
    auto write = medianMs(15, [&](int) { engine.updateDownloadingCfg(); });
    std::printf("%8d %8.2f / %7.2f %8.2f / %7.2f %8.2f / %7.2f\n", count, add.first, add.second,
                pause.first, pause.second, write.first, write.second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
  qx::test::SandboxPlatform sandbox;
  if (mib > 0) transfers(mib);
  overhead();
  return 0;
}
