// `kestrix downloads` as a whole process, with an empty queue and with 1,000 to 10,000 records in
// the queue file, against one kestrix-portal.
//
//   bench_cli_downloads [rounds]     (default 15)
//
// The homes are made and each is run once before timing (the first launch writes its settings);
// then every round runs the command once per home, one after the other. Wall and CPU time come
// from wait4 of the child. The queue file and its journal must come out of all the runs
// untouched: same inode, same modification time (or still missing).

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/download_record.h"
#include "core/journaled_array_file.h"
#include "core/stored_list.h"
#include "samples.h"
#include "support/portal_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qx::bench::Samples;

struct Home {
  int records;
  fs::path root;
  Samples wallMs, cpuMs, peakMiB;
};

fs::path queueFile(const Home& home) { return home.root / "Documents" / "downloading.cfg"; }

void writeQueue(const Home& home) {
  std::vector<qx::Map> stored;
  for (int i = 0; i < home.records; ++i) {
    QXDownloadRecord record;
    const std::string id = "com.bench.game" + std::to_string(i);
    record.gameID.set(id + "_1.0");
    record.identifier.set(id);
    record.versionString.set("1.0");
    record.url.set("http://127.0.0.1:9/game" + std::to_string(i) + ".ipa");
    record.displayName.set("Game " + std::to_string(i));
    record.contentLenth = 300 << 20;
    record.tempLenth = 100 << 20;
    stored.push_back(record.encode());
  }
  if (!stored.empty() && !qx::writeStoredRecords(queueFile(home), stored)) std::abort();
}

// Runs `kestrix downloads` on the home; false when it failed.
bool runOnce(Home& home, const std::string& portal) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(KESTRIX_CLI_PATH, "kestrix", "--home", home.root.c_str(), "--portal", portal.c_str(),
          "downloads", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    home.wallMs.fail();
    return false;
  }
  home.wallMs.add(wall);
  home.cpuMs.add(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
  home.peakMiB.add(double(usage.ru_maxrss) / 1024);
  return true;
}

struct Stamp {
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const Stamp& o) const {
    return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

Stamp stampOf(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  return {info.st_ino, info.st_mtim};
}

std::pair<Stamp, Stamp> stampsOf(const Home& home) {
  const qx::JournaledArrayFile stored(queueFile(home));
  return {stampOf(stored.file()), stampOf(stored.journal())};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  qx::test::TempDir dir;
  auto portal = qx::test::PortalProcess::start(dir / "portal");
  if (!portal) {
    std::fprintf(stderr, "%s\n", portal.status().message().c_str());
    return 1;
  }
  std::vector<Home> homes;
  for (int records : {0, 1000, 2500, 5000, 10000})
    homes.push_back({records, dir / ("home-" + std::to_string(records))});
  for (Home& home : homes) {
    runOnce(home, (*portal)->baseUrl());  // the first launch, not timed
    home.wallMs = home.cpuMs = home.peakMiB = {};
    writeQueue(home);
  }
  std::vector<std::pair<Stamp, Stamp>> before;
  for (const Home& home : homes) before.push_back(stampsOf(home));
  for (int round = 0; round < rounds; ++round)
    for (Home& home : homes) runOnce(home, (*portal)->baseUrl());

  std::printf("kestrix downloads, %d rounds interleaved over the homes\n", rounds);
  std::printf("%8s %10s %10s %10s %8s %10s %12s %10s\n", "records", "wall med", "wall p99",
              "CPU med", "failed", "peak MiB", "wall / empty", "file kept");
  for (size_t i = 0; i < homes.size(); ++i) {
    const Home& home = homes[i];
    const bool kept = home.records == 0 || stampsOf(home) == before[i];
    std::printf("%8d %10.1f %10.1f %10.1f %8d %10.1f %12.2f %10s\n", home.records,
                home.wallMs.median(), home.wallMs.p99(), home.cpuMs.median(),
                home.wallMs.failures(), home.peakMiB.median(),
                home.wallMs.median() / homes[0].wallMs.median(), kept ? "yes" : "NO");
  }
}
