#pragma once
// Ctrl-C, caught for the object's life and turned into a byte on a pipe, so that poll() sees it
// and a thread can wait for it: a signal handler may do little more than write. A second Ctrl-C
// leaves at once (the handler restores the default action). One at a time per process.

namespace qx::cli {

class InterruptPipe {
 public:
  InterruptPipe();
  // Restores the previous handler.
  ~InterruptPipe();
  InterruptPipe(const InterruptPipe&) = delete;
  InterruptPipe& operator=(const InterruptPipe&) = delete;

  int readFd() const { return fds_[0]; }
  // Whether a Ctrl-C arrived since the last call; never blocks.
  bool take();
  // Blocks until a Ctrl-C (true) or stopWaiting() (false).
  bool wait();
  void stopWaiting();

 private:
  // What the pipe carried since the last look.
  struct Seen {
    bool interrupt = false;
    bool stop = false;
  };
  Seen drain();

  int fds_[2] = {-1, -1};
  void (*previous_)(int) = nullptr;
};

}  // namespace qx::cli
