#include "hosts/cli/owner.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <thread>

#include "apps/app_mgr_core.h"
#include "apps/install_pkg_engine.h"
#include "core/dispatch_queue.h"
#include "hosts/cli/client_cycle.h"
#include "hosts/cli/embedded_portal.h"
#include "hosts/cli/face_session.h"
#include "hosts/cli/owner_sessions.h"
#include "platform/platform.h"

namespace qx::cli {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void onOwnerInterrupt(int) {
  interrupted = true;
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C leaves at once
}

// Accepts faces until the socket closes, each served on a thread of its own.
void acceptFaces(owner::OwnerSocket& socket, OwnerSessions& sessions) {
  std::vector<std::thread> served;
  for (;;) {
    auto connection = socket.accept();
    if (!connection.valid()) break;
    served.emplace_back(serveFace, std::move(connection), std::ref(sessions),
                        std::cref(interrupted));
  }
  for (auto& thread : served) thread.join();
}

std::string nameOf(const QXDownloadRecord& record) {
  return record.displayName.get().value_or("") + " (" + record.gameID.get().value_or("?") + ")";
}

void reportInterrupted(std::ostream& err) {
  const auto interrupted = QXAppMgrCore::sharedInstance().interruptedInstallations();
  for (const auto& record : interrupted.retried)
    err << "kestrix: the installation of " << nameOf(*record)
        << " was interrupted; installing it again\n";
  for (const auto& record : interrupted.givenUp)
    err << "kestrix: gave up installing " << nameOf(*record)
        << ": its installation stopped the client twice; 'kestrix install "
        << record->gameID.get().value_or("") << "' tries again\n";
}

bool installationsQueued() { return QXAppMgrCore::installPkgEngine().installingCount() > 0; }

}  // namespace

ExitCode runAsOwner(HomeClaim claim, const GlobalOptions& options, const Command& command,
                    std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  auto client = startClient(options);
  if (command.usesPortal && !ensurePortal(platform().portal.base, err)) return kFailure;
  if (!activateAndSettle(*client))
    err << "kestrix: the portal did not answer in time; going on without it\n";
  reportInterrupted(err);
  auto previous = std::signal(SIGINT, onOwnerInterrupt);

  OwnerSessions sessions;
  std::thread acceptor(acceptFaces, std::ref(*claim.socket), std::ref(sessions));
  ExitCode code = kSuccess;
  sessions.begin();
  std::thread own([&] {
    std::error_code ignored;
    Context context{std::move(args),
                    out,
                    err,
                    std::filesystem::current_path(ignored),
                    isatty(STDOUT_FILENO) == 1,
                    [] { return interrupted.load(); }};
    code = runCommand(command, context);
    out.flush();
    sessions.end();
  });
  // The main queue runs here until every command ended and nothing waits for installation.
  client->loop->runUntil([&] { return !installationsQueued() && sessions.closeIfIdle(); },
                         std::chrono::hours(24 * 365));
  claim.socket->close();
  acceptor.join();
  own.join();
  std::signal(SIGINT, previous);
  resignAndFlush(*client);
  // Writes already due (a list file, the statistics) end while this process still owns the home,
  // so the next owner never reads a file this one is about to replace.
  waitForIdleQueues(std::chrono::seconds(10));
  return code;
}

}  // namespace qx::cli
