#include "hosts/linux/portal_launcher.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/run_loop.h"
#include "support/portal_fixture.h"
#include "support/temp_dir.h"

namespace qx::linux_host {
namespace {

using namespace std::chrono_literals;

// A loopback port that nothing listens on right now.
int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  // Binding with sin_port left at zero by the brace initialiser lets the kernel pick an unused
  // port, which getsockname then reads back before the socket is closed.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  close(fd);
  return ntohs(addr.sin_port);
}

TEST(PortalLauncherTest, StartsADetachedPortalOnceAndReusesItAfterwards) {
  test::TempDir dir;
  std::string base = "http://127.0.0.1:" + std::to_string(freePort());
  PortalLaunch launch{
      .baseUrl = base, .dataDir = dir / "Portal", .executable = test::portalExecutable()};
  // Nothing may answer yet, or the launcher would reuse that server and return 0 instead of a pid.
  ASSERT_FALSE(portalAnswers(base, 500ms));

  auto started = ensurePortalRunning(launch);
  ASSERT_TRUE(started) << started.status().message();
  pid_t pid = *started;
  ASSERT_GT(pid, 0);
  // Another session than ours: it outlives the terminal and the client.
  EXPECT_NE(getsid(pid), getsid(0));
  EXPECT_TRUE(portalAnswers(base, 2s));
  EXPECT_TRUE(std::filesystem::exists(dir / "Portal" / "templates"));

  auto again = ensurePortalRunning(launch);
  ASSERT_TRUE(again);
  // 0 means a portal already answered, so no process was started this time.
  EXPECT_EQ(*again, 0);

  kill(pid, SIGTERM);
  RunLoop loop;
  // Polls until the portal stops answering, giving it up to 10 s to exit after SIGTERM.
  EXPECT_TRUE(loop.runUntil([&] { return !portalAnswers(base, 200ms); }, 10s));
}

TEST(PortalLauncherTest, RefusesOtherAddressesAndReportsAProgramThatCannotRun) {
  test::TempDir dir;
  // Each address breaks one condition: a host that is not loopback, the https scheme, and a port
  // that is not a number.
  for (const char* base :
       {"http://192.0.2.1:18080", "https://127.0.0.1:18080", "http://127.0.0.1:x"}) {
    auto result = ensurePortalRunning({.baseUrl = base, .dataDir = dir / "Portal"});
    ASSERT_FALSE(result) << base;
    EXPECT_NE(result.status().message().find("127.0.0.1:PORT"), std::string::npos);
  }
  auto missing = ensurePortalRunning({.baseUrl = "http://127.0.0.1:" + std::to_string(freePort()),
                                      .dataDir = dir / "Portal",
                                      .executable = dir / "no-such-program"});
  // On a free port no portal answers, so the launcher has to try the program, and it must report
  // that the program cannot run.
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.status().message().find("cannot run"), std::string::npos)
      << missing.status().message();
}

}  // namespace
}  // namespace qx::linux_host
