#include "hosts/cli/owner_sessions.h"

namespace qx::cli {

bool OwnerSessions::begin() {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  ++running_;
  return true;
}

void OwnerSessions::end() {
  std::lock_guard lock(mutex_);
  --running_;
}

bool OwnerSessions::closeIfIdle() {
  std::lock_guard lock(mutex_);
  if (running_ == 0) closed_ = true;
  return closed_;
}

}  // namespace qx::cli
