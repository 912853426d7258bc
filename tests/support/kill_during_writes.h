#pragma once
// Runs a loop of writes in a forked child and kills it with SIGKILL once it has done a few, so
// that the kill lands in the middle of some write.

#include <functional>

namespace qx::test {

// write(n) is called in the child for n = 1, 2, ... until it is killed; progress() is polled in
// the parent and returns how many writes are visible. Returns false when the child never got
// that far (or could not be started).
bool killDuringWrites(const std::function<void(int)>& write, const std::function<int()>& progress,
                      int writesBeforeKill);

}  // namespace qx::test
