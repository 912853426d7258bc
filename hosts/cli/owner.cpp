#include "hosts/cli/owner.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <ostream>
#include <thread>

#include "apps/app_mgr_core.h"
#include "apps/install_pkg_engine.h"
#include "core/dispatch_queue.h"
#include "core/run_loop.h"
#include "hosts/cli/client_cycle.h"
#include "hosts/cli/embedded_portal.h"
#include "hosts/cli/face_session.h"
#include "hosts/cli/interrupt_pipe.h"
#include "hosts/cli/owner_sessions.h"
#include "platform/platform.h"

namespace qx::cli {
namespace {

std::atomic<bool> interrupted{false};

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
  // Ctrl-C stops following the commands, which wait for the core to wake them.
  auto interrupts = std::make_unique<InterruptPipe>();
  std::thread relay([&interrupts] {
    if (!interrupts->wait()) return;
    interrupted = true;
    RunLoop::wakeWaitingLoops();
  });

  OwnerSessions sessions;
  std::thread acceptor(serveFaces, std::ref(*claim.socket), std::ref(sessions),
                       std::cref(interrupted));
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
  interrupts->stopWaiting();
  relay.join();
  interrupts.reset();
  resignAndFlush(*client);
  // Writes already due (a list file, the statistics) end while this process still owns the home,
  // so the next owner never reads a file this one is about to replace.
  waitForIdleQueues(std::chrono::seconds(10));
  return code;
}

}  // namespace qx::cli
