// The virtual device: installing a 200 MiB package against `unzip` of the same archive, and
// browsing with 100, 250 and 500 installed applications.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "hosts/linux/virtual_device.h"
#include "support/ipa_builder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qx::linux_host::VirtualDevice;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1 << 20;

qx::test::TempDir& scratch() {
  static qx::test::TempDir dir;
  return dir;
}

// 180 MiB of incompressible assets (stored, as compressed game assets are) and 20 MiB of
// compressible data (deflated), in 290 files.
const fs::path& largePackage() {
  static const fs::path path = [] {
    const fs::path p = scratch() / "large.ipa";
    qx::test::IpaBuilder b = qx::test::appPackage({.identifier = "com.example.large"});
    for (int i = 0; i < 90; ++i)
      b.generated("Payload/Game.app/assets/pack" + std::to_string(i), 2 * kMiB, i + 1);
    const std::string text(100 * 1024, 'x');
    for (int i = 0; i < 200; ++i)
      b.file("Payload/Game.app/levels/level" + std::to_string(i) + ".txt",
             std::to_string(i) + text);
    if (!b.write(p)) std::abort();
    return p;
  }();
  return path;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_Install200MiBAgainstUnzip(benchmark::State& state) {
  const fs::path& package = largePackage();
  double unzipTotal = 0, installTotal = 0;
  for (auto _ : state) {
    const fs::path unzipDir = scratch() / "unzipped", deviceDir = scratch() / "device";
    fs::remove_all(unzipDir);
    fs::remove_all(deviceDir);
    const std::string command = "unzip -qq -o " + package.string() + " -d " + unzipDir.string();
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
    unzipTotal += seconds(Clock::now() - start);

    VirtualDevice device(deviceDir);
    start = Clock::now();
    if (device.install(package.string()) != 0) state.SkipWithError("install failed");
    const double install = seconds(Clock::now() - start);
    installTotal += install;
    state.SetIterationTime(install);
  }
  state.counters["unzip_s"] = benchmark::Counter(unzipTotal, benchmark::Counter::kAvgIterations);
  state.counters["install_s"] =
      benchmark::Counter(installTotal, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = installTotal / unzipTotal;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(package)));
}
BENCHMARK(BM_Install200MiBAgainstUnzip)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// One device that grows to the largest argument; arguments run in increasing order.
VirtualDevice& growingDevice(int apps) {
  static VirtualDevice device(scratch() / "browse-device");
  static int installed = 0;
  for (; installed < apps; ++installed) {
    const fs::path p = scratch() / "small.ipa";
    qx::test::writeApp(p, {.identifier = "com.example.game" + std::to_string(installed),
                           .name = "Game" + std::to_string(installed),
                           .schemes = {"game"},
                           .artwork = true});
    if (device.install(p.string()) != 0) std::abort();
  }
  return device;
}

void BM_Browse(benchmark::State& state) {
  VirtualDevice& device = growingDevice(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(device.browse());
  state.counters["per_app_us"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Browse)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
