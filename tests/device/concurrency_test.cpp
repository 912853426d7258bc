// Installations, removals and browsing from several threads at once on one device.

#include <atomic>
#include <set>
#include <thread>

#include "device/device_fixture.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// Two writer threads install and remove applications while a third thread browses repeatedly;
// every inconsistency seen is counted in failures, and the final state is checked once all threads
// have joined.
TEST_F(DeviceTest, ConcurrentInstallsRemovalsAndBrowsingStayConsistent) {
  constexpr int kVersions = 4;
  std::vector<std::string> shared, own;
  for (int v = 1; v <= kVersions; ++v) {
    shared.push_back(package({.identifier = "com.example.shared",
                              .version = std::to_string(v),
                              .dataBytes = 20000u + v}));
    own.push_back(package({.identifier = "com.example.own" + std::to_string(v), .version = "1"}));
  }

  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 2; ++t) {
    writers.emplace_back([&, t] {
      for (int v = 0; v < kVersions; ++v) {
        // Thread t starts at offset t, so thread 0 installs versions 1, 2, 3, 4 while thread 1
        // installs 2, 3, 4, 1 and the two usually install different versions at once.
        failures += device_->install(shared[(v + t) % kVersions]) != 0;
        // One thread adds applications while the other removes them (which may come first).
        if (t == 0) failures += device_->install(own[v]) != 0;
        // Its result is not counted, since removing an application that thread 0 has not yet
        // installed returns a failure.
        if (t == 1) device_->uninstall("com.example.own" + std::to_string(v + 1));
      }
    });
  }
  std::thread browser([&] {
    while (!done) {
      std::set<std::string> seen;
      for (const Value& app : device_->browse()) {
        const std::string id = app["CFBundleIdentifier"].asString();
        failures += !seen.insert(id).second;  // each application once
        // An empty Path would mean an entry listed while its bundle is absent.
        failures += app["Path"].asString().empty();
      }
    }
  });
  for (auto& w : writers) w.join();
  done = true;
  browser.join();
  EXPECT_EQ(failures, 0);

  const auto app = find("com.example.shared");
  ASSERT_TRUE(app);
  // Whichever install finished last, the data must belong to that same version, for example 20003
  // bytes for version 3.
  const int v = std::stoi((*app)["CFBundleVersion"].asString());
  EXPECT_EQ(text(fs::path((*app)["Path"].asString()) / "data.bin"),
            generatedContent(20000u + v, 7));
  int bundles = 0;
  for (const auto& e : fs::directory_iterator((*app)["Container"].asString()))
    bundles += e.path().filename().string().starts_with("Bundle-");
  // Exactly one Bundle- directory may remain; the ones from the other installs must have been
  // removed.
  EXPECT_EQ(bundles, 1);
  EXPECT_EQ(stagingEntries(), 0u);
  for (const Value& other : device_->browse())
    EXPECT_TRUE(fs::exists(fs::path(other["Path"].asString()) / "Info.plist"))
        << other["Path"].asString();
}

}  // namespace
}  // namespace qx::test
