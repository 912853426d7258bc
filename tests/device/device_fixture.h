/*
 * Test fixture giving each test a fresh temporary directory and a VirtualDevice rooted at its
 * Device subdirectory, with the client's built bundle preinstalled. The device is created at
 * member initialisation from options(); tests that need other options build a new one with
 * makeDevice and assign it to device_. The package helpers write archives into the temporary
 * directory and return their paths, and find, home and text read back what browse and the
 * filesystem report.
 */
#pragma once
// A virtual device in a temporary directory, with the client's bundle of this build preinstalled,
// and helpers to write packages and find applications.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/atomic_file.h"
#include "hosts/linux/linux_platform.h"
#include "hosts/linux/virtual_device.h"
#include "support/ipa_builder.h"
#include "support/temp_dir.h"

namespace qx::test {

class DeviceTest : public ::testing::Test {
 protected:
  linux_host::VirtualDeviceOptions options() const {
    linux_host::VirtualDeviceOptions o;
    o.selfBundleDir = linux_host::builtBundleDir();
    o.selfHomeDir = temp_ / "ClientHome";
    return o;
  }
  std::unique_ptr<linux_host::VirtualDevice> makeDevice(linux_host::VirtualDeviceOptions o) const {
    return std::make_unique<linux_host::VirtualDevice>(deviceDir(), std::move(o));
  }
  std::filesystem::path deviceDir() const { return temp_ / "Device"; }

  std::string package(const TestApp& app) const {
    // Named identifier-version.ipa, so two packages with the same identifier and version overwrite
    // each other.
    const auto path = temp_ / (app.identifier + "-" + app.version + ".ipa");
    EXPECT_TRUE(writeApp(path, app));
    return path.string();
  }
  // Every call keeping the default name writes over the same bad.ipa.
  std::string package(const IpaBuilder& builder, const std::string& name = "bad.ipa") const {
    const auto path = temp_ / name;
    EXPECT_TRUE(builder.write(path));
    return path.string();
  }

  std::optional<Value> find(const std::string& identifier) const {
    // Scans a fresh browse on every call and returns the first application with that identifier.
    for (Value& app : device_->browse())
      if (app["CFBundleIdentifier"].asString() == identifier) return std::move(app);
    return std::nullopt;
  }
  static std::string text(const std::filesystem::path& path) {
    // Returns "<missing>" for an unreadable file, so a comparison fails instead of throwing.
    return readFile(path).value_or("<missing>");
  }
  static std::filesystem::path home(const Value& app) {
    return app["EnvironmentVariables"]["HOME"].asString();
  }
  // What the device keeps in progress; empty between operations.
  std::size_t stagingEntries() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(deviceDir() / "Staging"))
      ++n;
    return n;
  }

  // Declared before device_ so that it is constructed first, since the default device is built
  // inside it.
  TempDir temp_;
  std::unique_ptr<linux_host::VirtualDevice> device_ = makeDevice(options());
};

}  // namespace qx::test
