#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace qx {
namespace {
std::unique_ptr<Platform>& installed() {
  static std::unique_ptr<Platform> instance;
  return instance;
}
}  // namespace

void installPlatform(Platform platform) { installed() = std::make_unique<Platform>(std::move(platform)); }

Platform& platform() {
  if (!installed()) {
    std::fputs("kestrix: the core was used before the host installed its platform\n", stderr);
    std::abort();
  }
  return *installed();
}

bool hasPlatform() { return installed() != nullptr; }

}  // namespace qx
