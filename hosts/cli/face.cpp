#include "hosts/cli/face.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ostream>

namespace qx::cli {
namespace {

// The write end of the pipe that turns Ctrl-C into something poll() sees.
std::atomic<int> interruptFd{-1};

extern "C" void onFaceInterrupt(int) {
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(interruptFd.load(), &byte, 1);
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C leaves at once
}

// Ctrl-C reaches a pipe while the face waits for the owner.
class InterruptPipe {
 public:
  InterruptPipe() {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
    interruptFd = fds_[1];
    previous_ = std::signal(SIGINT, onFaceInterrupt);
  }
  ~InterruptPipe() {
    std::signal(SIGINT, previous_);
    interruptFd = -1;
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  int readFd() const { return fds_[0]; }
  // Whether a Ctrl-C arrived since the last call.
  bool take() {
    char bytes[16];
    return fds_[0] >= 0 && ::read(fds_[0], bytes, sizeof bytes) > 0;
  }

 private:
  int fds_[2];
  void (*previous_)(int) = SIG_DFL;
};

constexpr int kOwnerStoppedExit = kFailure;

}  // namespace

std::optional<ExitCode> runAsFace(owner::LineChannel& channel, const owner::CommandRequest& request,
                                  std::ostream& out, std::ostream& err) {
  if (!channel.send(owner::commandMessage(request))) return std::nullopt;
  InterruptPipe interrupts;
  bool started = false;
  for (;;) {
    if (!channel.hasBufferedLine()) {
      pollfd fds[2] = {{channel.fd(), POLLIN, 0}, {interrupts.readFd(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;  // a signal: look again
      if (fds[1].revents & POLLIN && interrupts.take()) channel.send(owner::typed("pause"));
      if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    }
    auto message = channel.receive();
    if (!message) break;
    const std::string type = owner::typeOf(*message);
    if (type == "started") {
      started = true;
    } else if (type == "out" || type == "err") {
      std::ostream& stream = type == "out" ? out : err;
      stream << (*message)["text"].asString();
      stream.flush();
    } else if (type == "exit") {
      return static_cast<ExitCode>((*message)["code"].asInt(kFailure));
    }
  }
  if (!started) return std::nullopt;
  out.flush();
  err << "kestrix: the client owning this home stopped before the command finished; the next "
         "kestrix command takes the home over and restores its queues\n";
  return static_cast<ExitCode>(kOwnerStoppedExit);
}

}  // namespace qx::cli
