/*
 * Forks a child that calls write(n) in a loop while the parent polls progress(), then SIGKILLs and
 * reaps the child.
 */
#include "support/kill_during_writes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace qx::test {

bool killDuringWrites(const std::function<void(int)>& write, const std::function<int()>& progress,
                      int writesBeforeKill) {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    for (int n = 1; n < 1000000; ++n) write(n);
    ::_exit(0);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool reached = false;
  // Polls another process's progress; there is no event to wait on across processes.
  while (!(reached = progress() >= writesBeforeKill) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Also false when the child finished all its writes and exited before the kill, or when progress
  // stalled for 20 seconds.
  return reached && WIFSIGNALED(status);
}

}  // namespace qx::test
