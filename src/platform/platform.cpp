#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

namespace qx {
namespace {
// Never destroyed: engines' background work may still reach the platform while the process
// exits.
std::unique_ptr<Platform>& installed() {
  static auto* instance = new std::unique_ptr<Platform>();
  return *instance;
}
}  // namespace

void installPlatform(Platform platform) {
  installed() = std::make_unique<Platform>(std::move(platform));
}

Platform& platform() {
  if (!installed()) {
    std::fputs("kestrix: the core was used before the host installed its platform\n", stderr);
    std::abort();
  }
  return *installed();
}

bool hasPlatform() { return installed() != nullptr; }

}  // namespace qx
