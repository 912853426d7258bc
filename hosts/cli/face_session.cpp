#include "hosts/cli/face_session.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <ostream>
#include <thread>
#include <vector>

#include "core/run_loop.h"
#include "hosts/cli/command.h"
#include "hosts/cli/face_output.h"
#include "hosts/owner/protocol.h"

namespace qx::cli {
namespace {

// A face sends its command as soon as it connects; a connection that says nothing this long is
// dropped, so it cannot keep the owner from leaving.
constexpr timeval kCommandTimeout{5, 0};

void setReceiveTimeout(int fd, timeval timeout) {
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

ExitCode runRequest(const owner::CommandRequest& request, Context& context) {
  const Command* command = findCommand(request.args[0]);
  if (!command) {
    context.err << "kestrix: this home's owner knows no command '" << request.args[0] << "'\n";
    return kUsage;
  }
  return runCommand(*command, context);
}

// Runs the command while another thread listens for the face's "pause".
ExitCode runFaceCommand(owner::LineChannel& channel, const Value& message, std::ostream& out,
                        std::ostream& err, const std::atomic<bool>& ownerInterrupted) {
  const auto request = owner::parseCommand(message);
  if (!request) {
    err << "kestrix: this home's owner speaks another version of the kestrix protocol; run the "
           "same kestrix as the running one\n";
    return kUsage;
  }
  std::atomic<bool> paused{false};
  std::thread listener([&] {
    while (auto next = channel.receive()) {
      if (owner::typeOf(*next) != "pause") continue;
      paused = true;
      RunLoop::wakeWaitingLoops();
    }
    paused = true;  // the face went away: nobody follows the command any more
    RunLoop::wakeWaitingLoops();
  });
  Context context{
      {request->args.begin() + 1, request->args.end()}, out, err, request->cwd, request->terminal,
      [&] { return paused || ownerInterrupted; }};
  const ExitCode code = runRequest(*request, context);
  ::shutdown(channel.fd(), SHUT_RD);  // ends the listener's read; the answer still goes out
  listener.join();
  return code;
}

}  // namespace

void serveFace(linux_host::UniqueFd connection, OwnerSessions& sessions,
               const std::atomic<bool>& ownerInterrupted) {
  owner::LineChannel channel(std::move(connection));
  setReceiveTimeout(channel.fd(), kCommandTimeout);
  const auto message = channel.receive();
  if (!message || !sessions.begin()) return;  // gone, or the owner is leaving: it asks again
  setReceiveTimeout(channel.fd(), timeval{0, 0});
  FaceOutput outBuffer(channel, false), errBuffer(channel, true);
  std::ostream out(&outBuffer), err(&errBuffer);
  channel.send(owner::typed("started"));
  const ExitCode code = runFaceCommand(channel, *message, out, err, ownerInterrupted);
  out.flush();
  err.flush();
  channel.send(owner::exitMessage(code));
  sessions.end();
}

void serveFaces(owner::OwnerSocket& socket, OwnerSessions& sessions,
                const std::atomic<bool>& ownerInterrupted) {
  std::vector<std::thread> served;
  for (;;) {
    auto connection = socket.accept();
    if (!connection.valid()) break;
    served.emplace_back(serveFace, std::move(connection), std::ref(sessions),
                        std::cref(ownerInterrupted));
  }
  for (auto& thread : served) thread.join();
}

}  // namespace qx::cli
