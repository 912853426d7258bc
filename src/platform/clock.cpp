/*
 * Wall seconds come from system_clock since 1970, and monotonic seconds from steady_clock, whose
 * start is arbitrary, so only differences between its values are meaningful.
 */
#include "platform/clock.h"

namespace qx {

double SystemClock::wallSeconds() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::monotonicSeconds() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace qx
