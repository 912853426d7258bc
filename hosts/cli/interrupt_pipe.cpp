/*
 * Turns SIGINT into byte 1 on a nonblocking pipe, and stopWaiting() into byte 0. drain() reads all
 * available bytes and notes which kinds arrived; take() checks without blocking, and wait() polls
 * until one appears. A failed pipe2 leaves both ends at -1, so wait() returns false.
 */
#include "hosts/cli/interrupt_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace qx::cli {
namespace {

constexpr char kInterrupt = 1;
constexpr char kStop = 0;

// The write end of the pipe of the InterruptPipe alive now.
std::atomic<int> interruptFd{-1};

extern "C" void onInterrupt(int) {
  [[maybe_unused]] auto written = ::write(interruptFd.load(), &kInterrupt, 1);
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C leaves at once
}

}  // namespace

InterruptPipe::InterruptPipe() {
  if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
  // The handler reads the write end from this atomic, since it cannot reach the object.
  interruptFd = fds_[1];
  previous_ = std::signal(SIGINT, onInterrupt);
}

InterruptPipe::~InterruptPipe() {
  std::signal(SIGINT, previous_);
  interruptFd = -1;
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}

InterruptPipe::Seen InterruptPipe::drain() {
  Seen seen;
  char bytes[16];
  ssize_t n;
  while (fds_[0] >= 0 && (n = ::read(fds_[0], bytes, sizeof bytes)) > 0) {
    // An interrupt and a stop may arrive in one batch; wait() then reports the interrupt first.
    for (ssize_t i = 0; i < n; ++i) (bytes[i] == kStop ? seen.stop : seen.interrupt) = true;
  }
  return seen;
}

bool InterruptPipe::take() { return drain().interrupt; }

bool InterruptPipe::wait() {
  if (fds_[0] < 0) return false;
  for (;;) {
    const Seen seen = drain();
    if (seen.interrupt) return true;
    if (seen.stop) return false;
    pollfd fd{fds_[0], POLLIN, 0};
    ::poll(&fd, 1, -1);
  }
}

void InterruptPipe::stopWaiting() {
  if (fds_[1] >= 0) [[maybe_unused]]
    auto written = ::write(fds_[1], &kStop, 1);
}

}  // namespace qx::cli
