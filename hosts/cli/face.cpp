/*
 * Sends the command to the home's owner and relays the owner's answers until an "exit" message
 * arrives. The loop polls both the channel and an interrupt pipe: a Ctrl-C becomes a "pause"
 * message to the owner, and "out" and "err" text is written to the local streams. If the channel
 * closes before "exit", the result depends on whether "started" was seen.
 */
#include "hosts/cli/face.h"

#include <poll.h>

#include <ostream>

#include "hosts/cli/interrupt_pipe.h"

namespace qx::cli {
namespace {

constexpr int kOwnerStoppedExit = kFailure;

}  // namespace

std::optional<ExitCode> runAsFace(owner::LineChannel& channel, const owner::CommandRequest& request,
                                  std::ostream& out, std::ostream& err) {
  if (!channel.send(owner::commandMessage(request))) return std::nullopt;
  InterruptPipe interrupts;
  bool started = false;
  for (;;) {
    // A line that is already buffered is read without polling, because poll only sees the
    // descriptor.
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
  // The owner closed before "started", so it never ran the command.
  if (!started) return std::nullopt;
  out.flush();
  err << "kestrix: the client owning this home stopped before the command finished; the next "
         "kestrix command takes the home over and restores its queues\n";
  return static_cast<ExitCode>(kOwnerStoppedExit);
}

}  // namespace qx::cli
