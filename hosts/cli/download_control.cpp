#include "hosts/cli/download_control.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>

#include "apps/download_engine.h"
#include "core/atomic_file.h"

namespace qx::cli {
namespace {

std::atomic<bool> requested{false};
extern "C" void onRequest(int) { requested = true; }

std::filesystem::path pidFile() { return QXDownloadEngine::getDownloadDir() / ".foreground"; }
std::filesystem::path requestFile() { return QXDownloadEngine::getDownloadDir() / ".requests"; }

int foregroundPid() {
  int pid = 0;
  std::ifstream(pidFile()) >> pid;
  return pid > 0 && pid != getpid() && kill(pid, 0) == 0 ? pid : 0;
}

}  // namespace

// The handler is in place before the pid is announced, and stays (ignoring) after it is
// withdrawn: a request that races with either end must not kill the process.
ForegroundControl::ForegroundControl() {
  std::signal(SIGUSR1, onRequest);
  QXDownloadEngine::creatDir();
  writeFileAtomically(pidFile(), std::to_string(getpid()) + "\n");
}

ForegroundControl::~ForegroundControl() {
  int pid = 0;
  std::ifstream(pidFile()) >> pid;
  std::error_code ignored;
  if (pid == getpid()) std::filesystem::remove(pidFile(), ignored);
  std::signal(SIGUSR1, SIG_IGN);
}

std::vector<ControlRequest> ForegroundControl::take() {
  std::vector<ControlRequest> requests;
  if (!requested.exchange(false)) return requests;
  // Moved aside first, so that a request appended meanwhile lands in a new file for next time.
  auto taken = requestFile().string() + "." + std::to_string(getpid());
  if (std::rename(requestFile().c_str(), taken.c_str()) != 0) return requests;
  std::istringstream lines(readFile(taken).value_or(""));
  for (ControlRequest request; lines >> request.verb >> request.gameID;)
    requests.push_back(request);
  std::error_code ignored;
  std::filesystem::remove(taken, ignored);
  return requests;
}

int sendToForeground(const ControlRequest& request) {
  int pid = foregroundPid();
  if (pid == 0) return 0;
  std::string line = request.verb + " " + request.gameID + "\n";
  int fd = open(requestFile().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return 0;
  // One short append: it lands whole even when several processes append at once.
  bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return written && kill(pid, SIGUSR1) == 0 ? pid : 0;
}

}  // namespace qx::cli
