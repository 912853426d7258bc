// The virtual device against `unzip`: installing packages of big and of many small files, and
// browsing with 100 to 1,000 installed applications.
//
//   bench_device_install [rounds] [small entries]     (defaults: 5 rounds, 90000 entries)
//
// Each round runs, one after the other on the same package: `unzip -qq`, `unzip -qq` followed
// by `sync -f` on its directory (unzip with the durability of an installation: everything on
// disk when it returns), and VirtualDevice::install into a fresh device. Medians and 99th
// percentiles of the wall times; an attempt that failed is counted, not timed.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "hosts/linux/virtual_device.h"
#include "samples.h"
#include "support/ipa_builder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qx::bench::Samples;
using qx::linux_host::VirtualDevice;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1 << 20;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// 80 MiB of incompressible assets (stored, as compressed game assets are) in 40 files and 1,500
// small deflated scripts.
qx::test::IpaBuilder mixedPackage() {
  qx::test::IpaBuilder b = qx::test::appPackage({.identifier = "com.example.mixed"});
  for (int i = 0; i < 40; ++i)
    b.generated("Payload/Game.app/assets/pack" + std::to_string(i), 2 * kMiB, i + 1);
  const std::string script(3000, 's');
  for (int i = 0; i < 1500; ++i)
    b.file(
        "Payload/Game.app/scripts/" + std::to_string(i / 100) + "/s" + std::to_string(i) + ".lua",
        std::to_string(i) + script);
  return b;
}

// `count` entries of about 100 bytes, 1,000 to a directory. Made with the zip program: the
// builder's minizip writes no valid central directory past 65,535 entries.
bool writeManySmallPackage(const fs::path& package, int count) {
  const fs::path tree = package.parent_path() / "tree";
  const fs::path app = tree / "Payload" / "Game.app";
  fs::create_directories(app);
  const qx::test::TestApp info{.identifier = "com.example.many"};
  std::ofstream(app / "Info.plist") << qx::test::infoPlistBytes(qx::test::infoFor(info), false);
  for (int i = 0; i < count; ++i) {
    const fs::path dir = app / ("d" + std::to_string(i / 1000));
    if (i % 1000 == 0) fs::create_directories(dir);
    std::ofstream(dir / ("f" + std::to_string(i))) << "entry " << i << std::string(90, 'x');
  }
  const std::string zip = "cd " + tree.string() + " && zip -qr " + package.string() + " Payload";
  const bool made = std::system(zip.c_str()) == 0;
  fs::remove_all(tree);
  return made;
}

struct Comparison {
  Samples unzip, unzipSynced, install;
};

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

void oneRound(const fs::path& package, const fs::path& scratch, Comparison& c) {
  const fs::path unzipped = scratch / "unzipped", device = scratch / "device";
  const std::string unzip = "unzip -qq -o " + package.string() + " -d " + unzipped.string();
  for (Samples* samples : {&c.unzip, &c.unzipSynced}) {
    fs::remove_all(unzipped);
    run("sync -f " + scratch.string());  // each starts with nothing dirty
    const auto start = Clock::now();
    const bool synced = samples == &c.unzipSynced;
    if (run(unzip) && (!synced || run("sync -f " + unzipped.string())))
      samples->add(secondsSince(start));
    else
      samples->fail();
  }
  fs::remove_all(unzipped);
  fs::remove_all(device);
  run("sync -f " + scratch.string());
  VirtualDevice fresh(device);
  const auto start = Clock::now();
  if (fresh.install(package.string()) == 0)
    c.install.add(secondsSince(start));
  else
    c.install.fail();
  fs::remove_all(device);
}

void printRow(const char* what, const Samples& s, const Samples& base) {
  std::printf("  %-22s %8.3f %8.3f %6d   %5.2f\n", what, s.median(), s.p99(), s.failures(),
              s.median() / base.median());
}

void compare(const std::string& title, const std::function<bool(const fs::path&)>& write,
             int rounds) {
  qx::test::TempDir scratch;
  const fs::path package = scratch / "package.ipa";
  if (!write(package)) {
    std::printf("%s: cannot write the package\n", title.c_str());
    return;
  }
  Comparison c;
  for (int i = 0; i < rounds; ++i) oneRound(package, scratch.path(), c);
  std::printf("%s (%.1f MiB package, %d rounds interleaved)\n", title.c_str(),
              double(fs::file_size(package)) / kMiB, rounds);
  std::printf("  %-22s %8s %8s %6s   %s\n", "", "median s", "p99 s", "failed", "vs unzip");
  printRow("unzip -qq", c.unzip, c.unzip);
  printRow("unzip -qq + sync -f", c.unzipSynced, c.unzip);
  printRow("install", c.install, c.unzip);
  std::printf("  install / (unzip + sync): %.2f\n\n", c.install.median() / c.unzipSynced.median());
}

// Browsing grows one device to each size in turn; CPU per application of the median browse.
void browse() {
  qx::test::TempDir scratch;
  VirtualDevice device(scratch / "device");
  const fs::path small = scratch / "small.ipa";
  int installed = 0;
  std::printf("device browse (median of 15)\n  %12s %12s %14s\n", "applications", "wall ms",
              "CPU us / app");
  for (int apps : {100, 250, 500, 1000}) {
    for (; installed < apps; ++installed) {
      qx::test::writeApp(small, {.identifier = "com.example.game" + std::to_string(installed),
                                 .name = "Game" + std::to_string(installed),
                                 .schemes = {"game"},
                                 .artwork = true});
      if (device.install(small.string()) != 0) std::abort();
    }
    Samples wall, cpu;
    for (int i = 0; i < 15; ++i) {
      const double c = cpuSeconds();
      const auto start = Clock::now();
      if (device.browse().size() != static_cast<size_t>(apps)) std::abort();
      wall.add(secondsSince(start) * 1e3);
      cpu.add((cpuSeconds() - c) * 1e6 / apps);
    }
    std::printf("  %12d %12.2f %14.1f\n", apps, wall.median(), cpu.median());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int smallEntries = argc > 2 ? std::atoi(argv[2]) : 90000;
  compare(
      "80 MiB of assets and 1,500 scripts",
      [](const fs::path& package) { return mixedPackage().write(package); }, rounds);
  compare(
      std::to_string(smallEntries) + " small entries",
      [&](const fs::path& package) { return writeManySmallPackage(package, smallEntries); },
      std::max(1, rounds / 2));
  browse();
}
