#pragma once
// Each test runs in a fresh sandbox (temporary application root, the built bundle, a manual
// clock); useBundle starts over with another bundle.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/sandbox.h"
#include "hosts/linux/linux_platform.h"
#include "support/sandbox_platform.h"

namespace qx::test {

class DataTest : public ::testing::Test {
 protected:
  void useBundle(const std::filesystem::path& bundle) {
    SandboxOptions options;
    options.bundle = bundle;
    sandbox_ = std::make_unique<SandboxPlatform>(options);
  }
  static std::filesystem::path builtBundle() { return linux_host::builtBundleDir(); }
  static std::filesystem::path documents() { return QXSandbox::docPath(); }
  ManualClock& clock() { return sandbox_->clock(); }
  SandboxPlatform& sandbox() { return *sandbox_; }

  std::unique_ptr<SandboxPlatform> sandbox_ = std::make_unique<SandboxPlatform>();
};

}  // namespace qx::test
