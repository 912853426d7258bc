// A process killed during an installation leaves its install queue file behind; the next process
// restores the queue and installs the interrupted package when the next installation is queued.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/install_pkg_engine.h"
#include "install_fixture.h"

namespace qx::test {
namespace {

// Stops the child for good at the start of its installation, after telling the parent.
class Stall final : public QXInstallDelegate {
 public:
  explicit Stall(int fd) : fd_(fd) {}
  void installBegin(const QXDownloadRecordPtr&) override {
    const char byte = 1;
    [[maybe_unused]] auto written = write(fd_, &byte, 1);
    for (;;) pause();
  }

 private:
  int fd_;
};

bool readByte(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLIN, 0};
  char byte = 0;
  return poll(&p, 1, static_cast<int>(timeout.count())) == 1 && read(fd, &byte, 1) == 1;
}

class KilledInstallTest : public InstallTest {};

TEST_F(KilledInstallTest, RestoredQueueInstallsTheInterruptedPackageWithTheNextOne) {
  auto interrupted = recordFor(TestApp{.identifier = "com.example.interrupted"});
  auto next = recordFor(TestApp{.identifier = "com.example.next"});
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // the engine of this process is created here, after the fork
    auto& engine = QXInstallPkgEngine::installPkgEngine();
    engine.registerDelegate(std::make_shared<Stall>(fds[1]));
    engine.installInQueue(interrupted, true);
    _exit(1);
  }
  ASSERT_TRUE(readByte(fds[0], std::chrono::seconds(20))) << "the child never began installing";
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(fds[0]);
  close(fds[1]);
  ASSERT_TRUE(WIFSIGNALED(status));

  auto& engine = QXInstallPkgEngine::installPkgEngine();
  engine.registerDelegate(log_);
  EXPECT_TRUE(engine.isInInstallQueueWithGameID("com.example.interrupted_1.0"));
  EXPECT_FALSE(engine.isInstallingWithGameID("com.example.interrupted_1.0"));
  EXPECT_EQ(installedVersion("com.example.interrupted"), "");

  engine.installInQueue(next, true);
  EXPECT_EQ(log_->only("complete"),
            (std::vector<std::string>{"complete com.example.interrupted_1.0",
                                      "complete com.example.next_1.0"}));
  EXPECT_EQ(installedVersion("com.example.interrupted"), "1.0");
  EXPECT_EQ(installedVersion("com.example.next"), "1.0");
  EXPECT_EQ(engine.installingCount(), 0u);
}

}  // namespace
}  // namespace qx::test
