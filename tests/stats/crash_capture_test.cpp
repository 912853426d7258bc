// Crash reports left by real crashing child processes.

#include "hosts/linux/crash_capture.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

namespace qx {
namespace {

// Written verbatim under DeviceInfo in every report; the expected head below is built from it.
constexpr const char* kDeviceInfo =
    "imei=&imsi=&model=Linux&osVersion=6.1&deviceName=PC&screenResolution=320x480";

// Runs the crash in a forked child with the handlers installed; returns the terminating signal.
int crashInChild(const std::filesystem::path& report, const std::function<void()>& crash) {
  // Each crash happens in a forked child, so only the child dies and the test reads the report the
  // child's handlers wrote.
  const pid_t child = ::fork();
  if (child == 0) {
    installCrashHandlers(report, kDeviceInfo);
    crash();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Returns the number of the signal that killed the child, or 0 when it exited normally, which
  // makes the signal comparison fail if a crash does not happen.
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void throwFromThread(const char* reason) {
  // The thread has no handler for the exception, so it reaches std::terminate and the process ends
  // with SIGABRT, as each exception case expects.
  std::thread([reason] { throw std::runtime_error(reason); }).join();
}

void segfault() {
  // An unmapped address that is not null, so the undefined-behaviour sanitizer lets the fault
  // happen.
  volatile std::uintptr_t address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
}

// signal is the expected terminating signal, name the text under ExceptionName, and reasonPrefix
// the start of the text under Reason.
struct CrashCase {
  const char* label;
  std::function<void()> crash;
  int signal;
  std::string name;
  std::string reasonPrefix;
};

TEST(CrashCapture, CrashedChildLeavesOneCompleteReport) {
  const CrashCase cases[] = {
      {"uncaught exception", [] { throwFromThread("disk on fire"); }, SIGABRT, "std::runtime_error",
       "disk on fire"},
      {"empty reason", [] { throwFromThread(""); }, SIGABRT, "std::runtime_error", ""},
      {"thrown non-exception", [] { std::thread([] { throw 42; }).join(); }, SIGABRT, "int", ""},
      {"segmentation fault", segfault, SIGSEGV, "SIGSEGV",
       "Segmentation fault at 0x0000000000000010"},
      {"abort", [] { std::abort(); }, SIGABRT, "SIGABRT", "Aborted at "},
      {"floating-point error", [] { std::raise(SIGFPE); }, SIGFPE, "SIGFPE",
       "Floating-point exception at "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    const auto report = dir / "crash.log";
    EXPECT_EQ(crashInChild(report, c.crash), c.signal);

    const std::string text = readFile(report);
    // Every report must begin with a newline, then this exact head; only a prefix of the reason is
    // compared, because signal reasons go on with an address.
    const std::string head =
        std::string("\n**************CrashInfo Begin**************\nDeviceInfo:\n") + kDeviceInfo +
        "\nExceptionName:\n" + c.name + "\nReason:\n" + c.reasonPrefix;
    EXPECT_EQ(text.substr(0, head.size()), head);
    // 11 is the length of "\nCllStack:\n", so the size check requires at least one character of
    // stack between that header and the closing tail.
    const auto stack = text.find("\nCllStack:\n");
    ASSERT_NE(stack, std::string::npos);
    const std::string tail = "\n**************CrashInfo End**************\n";
    ASSERT_GT(text.size(), stack + 11 + tail.size());  // at least one frame
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // No crash.log.tmp may remain beside the finished report.
    EXPECT_FALSE(std::filesystem::exists(dir / "crash.log.tmp"));
  }
}

// The same path is reused: the report holds only the second crash, with a single Begin marker and
// no trace of the first reason.
TEST(CrashCapture, SecondCrashReplacesTheFirstReport) {
  test::TempDir dir;
  const auto report = dir / "crash.log";
  crashInChild(report, [] { throwFromThread("first"); });
  crashInChild(report, segfault);
  const std::string text = readFile(report);
  EXPECT_NE(text.find("SIGSEGV"), std::string::npos);
  EXPECT_EQ(text.find("first"), std::string::npos);
  EXPECT_EQ(text.find("CrashInfo Begin"), text.rfind("CrashInfo Begin"));
}

}  // namespace
}  // namespace qx
