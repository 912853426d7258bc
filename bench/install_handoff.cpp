// From a finished download to the start of its installation: the time QXMobileInstallation
// takes to make the "Install_" copy of a package and hand it to the device, against copying the
// package's bytes (what the copy used to cost).
//
//   bench_install_handoff [MiB] [rounds]     (defaults: 512 MiB, 7 rounds)
//
// The device is replaced by one that only notes when it was called, so the figure is the
// hand-off alone. Rounds alternate the two ways; the page cache is flushed (sync) before each.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "apps/mobile_installation.h"
#include "core/sandbox.h"
#include "platform/installation_service.h"
#include "samples.h"
#include "support/ipa_builder.h"
#include "support/sandbox_platform.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class ClockedInstaller final : public qx::InstallationService {
 public:
  bool available() const override { return true; }
  std::vector<qx::Value> browse() override { return {}; }
  int install(const std::string&) override {
    called = Clock::now();
    return 0;
  }
  int uninstall(const std::string&) override { return -1; }
  Clock::time_point called;
};

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  qx::test::SandboxPlatform sandbox;
  auto installer = std::make_shared<ClockedInstaller>();
  qx::platform().installer = installer;

  const fs::path package = QXSandbox::docPath() / "download" / "game_1.0" / "Game-1.0.ipa";
  fs::create_directories(package.parent_path());
  {
    std::ofstream out(package, std::ios::binary);
    const std::string chunk = qx::test::generatedContent(1 << 20, 7);
    for (std::uint64_t i = 0; i < mib; ++i) out.write(chunk.data(), chunk.size());
  }
  const fs::path byteCopy = QXSandbox::tmpPath() / "ByteCopy.ipa";

  qx::bench::Samples handoff, copy;
  for (int round = 0; round < rounds; ++round) {
    std::system("sync");
    auto start = Clock::now();
    if (QXMobileInstallation::copyToInstall(package.string()) == 0)
      handoff.add(msBetween(start, installer->called));
    else
      handoff.fail();

    std::system("sync");
    start = Clock::now();
    std::error_code error;
    fs::copy_file(package, byteCopy, fs::copy_options::overwrite_existing, error);
    if (error)
      copy.fail();
    else
      copy.add(msBetween(start, Clock::now()));
    fs::remove(byteCopy, error);
  }
  std::printf("finished download to the start of its installation, %llu MiB package, %d rounds\n",
              static_cast<unsigned long long>(mib), rounds);
  std::printf("  %-24s %10s %10s %8s\n", "", "median ms", "p99 ms", "failed");
  std::printf("  %-24s %10.2f %10.2f %8d\n", "Install_ copy (link)", handoff.median(),
              handoff.p99(), handoff.failures());
  std::printf("  %-24s %10.2f %10.2f %8d\n", "byte copy of the package", copy.median(), copy.p99(),
              copy.failures());
}
