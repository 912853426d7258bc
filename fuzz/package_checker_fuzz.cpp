// libFuzzer target: the package checker reads any bytes as an application package (central
// directory, entries, Info.plist) without crashing, refuses with one of its own codes, and
// writes nothing outside the directory it was given.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/linux/device/install_code.h"
#include "hosts/linux/device/ipa_unpacker.h"

namespace fs = std::filesystem;

namespace {

// In the fuzzer's working directory (the fuzz build directory), reused by every input.
const fs::path& workDir() {
  static const fs::path dir = [] {
    fs::path made = fs::current_path() / "package_checker_work";
    fs::create_directories(made);
    return made;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path package = workDir() / "input.ipa";
  const fs::path into = workDir() / "into";
  std::ofstream(package, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  fs::remove_all(into);
  fs::create_directories(into);
  qx::linux_host::UnpackLimits limits;
  limits.maxUnpackedBytes = 1 << 20;
  limits.maxEntries = 64;
  limits.reservedBytes = 0;
  auto unpacked = qx::linux_host::unpackIpa(package, into, limits);
  if (!unpacked) {
    const int code = unpacked.status().code();
    if (code > qx::linux_host::kInstallUnreadable || code < qx::linux_host::kInstallDeviceError)
      std::abort();
    if (unpacked.status().message().empty()) std::abort();
  }
  for (const auto& entry : fs::directory_iterator(workDir())) {
    const std::string name = entry.path().filename().string();
    if (name != "input.ipa" && name != "into") std::abort();
  }
  return 0;
}
