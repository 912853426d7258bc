#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/atomic_file.h"
#include "support/child_process.h"
#include "support/portal_fixture.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

constexpr const char* kBundle = "com.kestrix.games.turbodrift";

class DownloadCommandsTest : public ::testing::Test {
 protected:
  std::vector<std::string> arguments(std::vector<std::string> args) {
    args.insert(args.begin(), {"--home", home().string(), "--portal", portal_.baseUrl()});
    return args;
  }
  test::ProcessResult kestrix(std::vector<std::string> args) {
    // A dropped connection fails at once: these tests follow one attempt at a time.
    return test::runProcess(
        KESTRIX_CLI_PATH, arguments(std::move(args)),
        {{"KESTRIX_NETWORK", "wifi"}, {"KESTRIX_HTTP_LIMITS", "connection-retries=0"}});
  }
  // Starts kestrix without waiting for it; its output is dropped.
  pid_t spawn(std::vector<std::string> args) {
    auto all = arguments(std::move(args));
    pid_t child = ::fork();
    if (child == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::setenv("KESTRIX_NETWORK", "wifi", 1);
      ::setenv("KESTRIX_HTTP_LIMITS", "connection-retries=0", 1);
      std::vector<char*> argv{const_cast<char*>(KESTRIX_CLI_PATH)};
      for (auto& arg : all) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(KESTRIX_CLI_PATH, argv.data());
      ::_exit(127);
    }
    return child;
  }
  int waitExit(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Starts `kestrix download` of a 2 MiB package at 256 KiB/s and returns once 64 KiB arrived.
  pid_t startThrottledDownload() {
    portal_->setPackageSize(kBundle, 2 << 20);
    portal_->switches().setThrottle(256 << 10);
    pid_t child = spawn({"download", "--url", *portal_->packageUrl(kBundle), "--identifier",
                         kBundle, "--version", "1.7"});
    auto partial = packageDir() / "TurboDrift-1.7.ipa.tmp";
    auto partialSize = [&] {
      std::error_code ec;
      auto size = std::filesystem::file_size(partial, ec);
      return ec ? 0 : size;
    };
    // Another process's progress: there is no event to wait on, so poll the file with a bound.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (partialSize() < (64u << 10) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return child;
  }
  std::filesystem::path home() const { return dir_ / "home"; }
  std::filesystem::path packageDir() const {
    return home() / "Documents/download" / (std::string(kBundle) + "_1.7");
  }
  std::string portalBytes() { return readFile(*portal_->packageFile(kBundle)).value_or("?"); }

  test::TempDir dir_;
  test::PortalFixture portal_;
};

TEST_F(DownloadCommandsTest, InterruptPausesAndResumeFinishesFromThePartialFile) {
  pid_t child = startThrottledDownload();
  ::kill(child, SIGINT);
  EXPECT_EQ(waitExit(child), 130);
  auto url = *portal_->packageUrl(kBundle);
  auto partial = packageDir() / "TurboDrift-1.7.ipa.tmp";

  auto listed = kestrix({"downloads"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_TRUE(listed.out.starts_with(std::string(kBundle) + "_1.7  paused  ")) << listed.out;
  auto size = std::filesystem::file_size(partial);
  EXPECT_LT(size, 2u << 20);

  portal_->switches().setThrottle(0);
  auto resumed = kestrix({"resume", std::string(kBundle) + "_1.7"});
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  EXPECT_EQ(portal_->inbox().last(url.substr(portal_.baseUrl().size()))->header("Range"),
            "bytes=" + std::to_string(size) + "-");
  EXPECT_EQ(readFile(packageDir() / "TurboDrift-1.7.ipa"), portalBytes());
  EXPECT_EQ(kestrix({"downloads"}).out, "no downloads\n");
}

TEST_F(DownloadCommandsTest, DownloadsAGameByItsPortalIdAndCancelsAPausedOne) {
  auto done = kestrix({"download", "1013"});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(readFile(packageDir() / "TurboDrift-1.7.ipa"), portalBytes());

  auto unknown = kestrix({"download", "999999"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("no game 999999"), std::string::npos) << unknown.err;

  // A dropped connection leaves a failed download with its partial file; cancel removes both.
  portal_->switches().dropAfter(100 << 10, 1, "/files/packages/");
  auto dropped = kestrix({"download", "1005"});
  EXPECT_EQ(dropped.exitCode, 1);
  std::string id = "com.kestrix.games.ironsquad_1.5";
  EXPECT_NE(dropped.err.find(id + " failed: A connection failure occurred"), std::string::npos)
      << dropped.err;
  auto partial = home() / "Documents/download" / id / "IronSquad-1.5.ipa.tmp";
  EXPECT_TRUE(std::filesystem::exists(partial));
  EXPECT_TRUE(kestrix({"downloads"}).out.starts_with(id + "  paused  100.0 KiB"))
      << "restored paused";
  auto cancelled = kestrix({"cancel", id});
  EXPECT_EQ(cancelled.exitCode, 0) << cancelled.err;
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_EQ(kestrix({"downloads"}).out, "no downloads\n");
  EXPECT_EQ(kestrix({"cancel", id}).exitCode, 1);
}

TEST_F(DownloadCommandsTest, PauseAndCancelReachTheProcessThatRunsTheDownload) {
  std::string id = std::string(kBundle) + "_1.7";
  pid_t child = startThrottledDownload();
  auto paused = kestrix({"pause", id});
  EXPECT_EQ(paused.exitCode, 0) << paused.err;
  EXPECT_NE(paused.out.find("asked the running download"), std::string::npos) << paused.out;
  EXPECT_EQ(waitExit(child), 0);
  EXPECT_TRUE(kestrix({"downloads"}).out.starts_with(id + "  paused  "));

  child = spawn({"resume", id});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits for the resumed process to announce itself, as above by polling with a bound.
  while (!std::filesystem::exists(home() / "Documents/download/.foreground") &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto cancelled = kestrix({"cancel", id});
  EXPECT_EQ(cancelled.exitCode, 0) << cancelled.err;
  EXPECT_EQ(waitExit(child), 0);
  EXPECT_EQ(kestrix({"downloads"}).out, "no downloads\n");
  EXPECT_FALSE(std::filesystem::exists(packageDir() / "TurboDrift-1.7.ipa.tmp"));
}

TEST_F(DownloadCommandsTest, UsageErrors) {
  for (std::vector<std::string> args : {std::vector<std::string>{"download"},
                                        {"download", "--url", "http://127.0.0.1:9/x.ipa"},
                                        {"download", "--bogus", "1"}}) {
    EXPECT_EQ(kestrix(args).exitCode, 2) << args.back();
  }
}

}  // namespace
}  // namespace qx
