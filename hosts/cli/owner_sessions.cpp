#include "hosts/cli/owner_sessions.h"

#include "core/run_loop.h"

namespace qx::cli {

bool OwnerSessions::begin() {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  ++running_;
  return true;
}

void OwnerSessions::end() {
  {
    std::lock_guard lock(mutex_);
    --running_;
  }
  // The owner's main loop sleeps until something may have changed its condition: this did.
  RunLoop::wakeWaitingLoops();
}

bool OwnerSessions::closeIfIdle() {
  std::lock_guard lock(mutex_);
  if (running_ == 0) closed_ = true;
  return closed_;
}

}  // namespace qx::cli
