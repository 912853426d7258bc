// An installation killed at any moment leaves the old application or the new one, whole, and the
// next start of the device sweeps what the killed process left.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "device/device_fixture.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;
using linux_host::InstallStep;

constexpr std::uint64_t kOldData = 3000, kNewData = 7000;

TestApp version(const char* v, std::uint64_t data) {
  return {.version = v, .artwork = true, .dataBytes = data};
}

class KilledInstall : public DeviceTest {
 protected:
  // Forks a child that installs `path` with its own device and runs `inChild` at each step.
  pid_t startInstall(const std::string& path, std::function<void(InstallStep)> inChild) {
    auto o = options();
    o.onInstallStep = std::move(inChild);
    const pid_t child = ::fork();
    if (child == 0) {
      device_.release();  // the parent's device is not the child's to destroy
      const int rc = makeDevice(o)->install(path);
      ::_exit(rc == 0 ? 0 : 1);
    }
    return child;
  }
  static bool diedKilled(pid_t child) {
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
  }

  // Restarts the device and checks that `expected` (nullptr: nothing) is installed, whole.
  void expectWhole(const char* expected, std::uint64_t dataBytes) {
    device_ = makeDevice(options());
    EXPECT_EQ(stagingEntries(), 0u);
    const auto app = find("com.example.game");
    ASSERT_EQ(app.has_value(), expected != nullptr);
    if (!expected) return;
    EXPECT_EQ((*app)["CFBundleVersion"].asString(), expected);
    const fs::path bundle = (*app)["Path"].asString();
    EXPECT_EQ(text(bundle / "Game"),
              std::string("#!/bin/sh\necho com.example.game ") + expected + "\n");
    EXPECT_EQ(text(bundle / "data.bin"), generatedContent(dataBytes, 7));
    std::vector<std::string> leftovers;
    for (const auto& e : fs::directory_iterator((*app)["Container"].asString())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(".") ||
          (name.starts_with("Bundle-") && e.path() != bundle.parent_path()))
        leftovers.push_back(name);
    }
    EXPECT_TRUE(leftovers.empty()) << leftovers.front();
  }
};

struct KillPoint {
  bool upgrade;  // version 1.0 is installed first
  InstallStep step;
  const char* survivor;  // the version found afterwards
};

class KilledAtStep : public KilledInstall, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledAtStep, LeavesTheOldOrTheNewVersion) {
  const KillPoint& p = GetParam();
  if (p.upgrade) {
    ASSERT_EQ(device_->install(package(version("1.0", kOldData))), 0);
  }
  const pid_t child =
      startInstall(package(version("2.0", kNewData)), [step = p.step](InstallStep s) {
        if (s == step) ::raise(SIGKILL);
      });
  ASSERT_TRUE(diedKilled(child));
  const bool isNew = p.survivor && std::string(p.survivor) == "2.0";
  expectWhole(p.survivor, isNew ? kNewData : kOldData);
}

INSTANTIATE_TEST_SUITE_P(Device, KilledAtStep,
                         ::testing::Values(KillPoint{true, InstallStep::Unpacked, "1.0"},
                                           KillPoint{true, InstallStep::BundleMoved, "1.0"},
                                           KillPoint{true, InstallStep::Committed, "2.0"},
                                           KillPoint{false, InstallStep::Unpacked, nullptr},
                                           KillPoint{false, InstallStep::Committed, "2.0"}));

TEST_F(KilledInstall, KilledWhileUnpackingLeavesTheOldVersion) {
  constexpr std::uint64_t kLarge = 48 << 20;
  ASSERT_EQ(device_->install(package(version("1.0", kOldData))), 0);
  const pid_t child = startInstall(package(version("2.0", kLarge)), {});

  // Polls the other process's staging directory; there is no event to wait on across processes.
  const auto partlyUnpacked = [&] {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(deviceDir() / "Staging", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename() != "data.bin") continue;
      const auto size = fs::file_size(it->path(), ec);
      if (!ec && size > 0 && size < kLarge) return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool caught = false;
  while (!(caught = partlyUnpacked()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ::kill(child, SIGKILL);
  ASSERT_TRUE(diedKilled(child));
  ASSERT_TRUE(caught) << "the child finished unpacking before it could be killed";
  expectWhole("1.0", kOldData);
}

}  // namespace
}  // namespace qx::test
