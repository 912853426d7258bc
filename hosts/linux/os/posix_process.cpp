#include <signal.h>

#include <cstdlib>

#include "platform/os_process.h"

namespace qx::os {

void killThisProcess() {
  ::raise(SIGKILL);
  std::abort();  // unreachable: SIGKILL can be neither caught nor ignored
}

}  // namespace qx::os
