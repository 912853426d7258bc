#pragma once
// A temporary application root with the built bundle and a manual clock, installed as the
// platform for each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/clock.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace qx::test {

inline std::filesystem::path builtBundleDir() {
  // The test programs live in <build>/tests, the assembled bundle in <build>/resources/bundle.
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "resources" / "bundle";
}

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override { install(builtBundleDir()); }

  void install(const std::filesystem::path& bundle) {
    Platform p;
    p.homeDir = temp_ / "home";
    p.bundleDir = bundle;
    p.clock = clock_;
    installPlatform(std::move(p));
  }
  std::filesystem::path documents() const { return temp_ / "home" / "Documents"; }

  TempDir temp_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
};

}  // namespace qx::test
