// The download engine against other download tools, and its own bookkeeping costs.
//
//   bench_download_engine [MiB] [rounds]     (defaults: 512 MiB, 5 rounds; 0 MiB skips part 1)
//
// Part 1: three packages of N MiB from kestrix-portal, a process of its own, fetched at once
// through the engine, with `aria2c -j3` and with three parallel `curl` processes, the three
// interleaved in each round. Prints each tool's median and 1st-percentile aggregate throughput,
// median CPU seconds per GiB, failed attempts (counted, not timed), the engine's median
// throughput over the tool's, and the engine process's peak memory.
//
// Part 2: with 100 to 10,000 records in the download list, the cost of one add, one pause, one
// queue-file write and one load. Beside the write, how many of them rewrote the file whole
// (folding the journal), and the disk's floors under it: an append and flush of as many bytes as
// the journal grew by, and the atomic rewrite of as many bytes as the queue file holds.

#include "apps/download_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/stored_list.h"
#include "net/http/http_request.h"
#include "platform/os_file.h"
#include "samples.h"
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

// The calling thread's alone: what a bookkeeping call costs, without the engine's other threads.
double threadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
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
};

// One tool's attempts: throughput and CPU per GiB of those that brought every byte; the others
// are counted as failed.
struct Tool {
  const char* name;
  qx::bench::Samples mibPerSecond, cpuPerGiB;
  void add(const Run& run, std::uint64_t total) {
    if (run.bytes != total) {
      mibPerSecond.fail();
      return;
    }
    mibPerSecond.add(double(total) / run.seconds / (1 << 20));
    cpuPerGiB.add(run.cpuSeconds / (double(total) / kGiB));
  }
};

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

void transfers(std::uint64_t mib, int rounds) {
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
  Tool engine{"engine"}, aria2{"aria2c -j3"}, curl{"3 x curl"};
  for (int round = 0; round < rounds; ++round) {
    engine.add(throughEngine(urls), total);
    aria2.add(throughPrograms("aria2c -j3", aria, files), total);
    curl.add(throughPrograms("3 x curl", curls, files), total);
  }
  long peakKiB = statusKiB("VmHWM:");

  std::printf("three packages of %llu MiB at once from kestrix-portal; %d rounds, interleaved\n",
              static_cast<unsigned long long>(mib), rounds);
  std::printf("%-11s %12s %12s %14s %8s %16s\n", "tool", "MiB/s med", "MiB/s p1", "CPU s/GiB med",
              "failed", "engine/tool med");
  for (const Tool* tool : {&engine, &aria2, &curl}) {
    // The slow tail of a throughput is its 1st percentile.
    std::printf("%-11s %12.1f %12.1f %14.2f %8d %16.2f\n", tool->name, tool->mibPerSecond.median(),
                tool->mibPerSecond.quantile(0.01), tool->cpuPerGiB.median(),
                tool->mibPerSecond.failures(),
                engine.mibPerSecond.median() / tool->mibPerSecond.median());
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

// Wall and CPU milliseconds of each call timed.
struct Timed {
  qx::bench::Samples wall, cpu;
  template <class F>
  void time(F&& f) {
    double c = threadCpu();
    auto start = SteadyClock::now();
    f();
    wall.add(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    cpu.add((threadCpu() - c) * 1000);
  }
  std::string wallCell() const {
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f / %6.2f", wall.median(), wall.p99());
    return text;
  }
  std::string cell() const {
    char text[64];
    std::snprintf(text, sizeof text, "%6.2f / %6.2f, %6.2f", wall.median(), wall.p99(),
                  cpu.median());
    return text;
  }
};

constexpr int kWrites = 1000;

ino_t inodeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

void overhead() {
  auto& engine = QXDownloadEngine::downloadEngine();
  std::string base = "http://127.0.0.1:" + std::to_string(silentPort()) + "/";
  std::printf(
      "engine bookkeeping, 50 adds and pauses, %d writes: wall ms median / p99, CPU ms median of "
      "the calling thread. An add and a write change what the queue holds and store it (fsync "
      "included); a pause changes nothing stored and stores nothing\n",
      kWrites);
  std::printf("%8s %22s %22s %22s %9s %8s %15s %15s\n", "records", "add", "pause",
              "queue-file write", "rewrites", "load", "append floor", "whole floor");
  auto gameID = [](int i) { return "com.bench.game" + std::to_string(i) + "_1.0"; };
  const auto file = QXDownloadEngine::getDownloadingCfgPath();
  const std::filesystem::path journal = file.string() + ".journal";
  for (int count : {100, 1000, 5000, 10000}) {
    for (const auto& record : engine.getDownloadList())
      engine.cancelWithGameID(record->gameID.get());
    std::vector<qx::Map> stored;
    for (int i = 0; i < count; ++i) {
      QXDownloadRecord record;
      record.gameID.set(gameID(i));
      record.identifier.set("com.bench.game" + std::to_string(i));
      record.url.set(base + "game" + std::to_string(i) + ".ipa");
      record.displayName.set("Game " + std::to_string(i));
      record.contentLenth = 300 << 20;
      record.tempLenth = 100 << 20;
      stored.push_back(record.encode());
    }
    qx::writeStoredRecords(file, stored);
    double loadCpu = threadCpu();
    engine.loadDownloadingCfg();
    loadCpu = (threadCpu() - loadCpu) * 1000;
    Timed add, pause, write, appendFloor, wholeFloor;
    int rewrites = 0;
    // Each write is followed by the disk's floors under it, so that all meet the same disk: an
    // append and flush of as many bytes as the journal grew by, and the atomic rewrite (temporary
    // file, fsyncs, rename) of as many bytes as the queue file holds. The writes come first,
    // before the adds start transfers whose ends write the list from other threads.
    const std::string sameSize(std::filesystem::file_size(file), 'x');
    std::error_code error;
    qx::os::File appended = qx::os::File::open(file.parent_path() / "append-floor",
                                               qx::os::File::Mode::Truncate, error);
    for (int i = 0; i < kWrites; ++i) {
      const ino_t before = inodeOf(file);
      const auto journalBefore = sizeOf(journal);
      write.time([&] {
        engine.getDownloadRecordWithGameID(gameID(i % count))->tempLenth += 1;
        engine.updateDownloadingCfg();
      });
      if (inodeOf(file) != before) {
        ++rewrites;
      } else {
        const std::string entry(sizeOf(journal) - journalBefore, 'x');
        appendFloor.time([&] {
          (void)appended.write(entry);
          (void)appended.sync();
        });
      }
      wholeFloor.time([&] { qx::writeFileAtomically(file.parent_path() / "floor", sameSize); });
    }
    for (int i = 0; i < 50; ++i) add.time([&] { engine.resumeWithGameID(gameID(i)); });
    for (int i = 0; i < 50; ++i) pause.time([&] { engine.pauseWithGameID(gameID(i)); });
    std::printf("%8d %22s %22s %22s %9d %8.2f %15s %15s\n", count, add.cell().c_str(),
                pause.cell().c_str(), write.cell().c_str(), rewrites, loadCpu,
                appendFloor.wallCell().c_str(), wholeFloor.wallCell().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  qx::test::SandboxPlatform sandbox;
  if (mib > 0) transfers(mib, rounds);
  overhead();
  return 0;
}
