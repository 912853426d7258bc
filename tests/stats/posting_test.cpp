// The statistics upload, the activation report and the crash report, read back from the portal.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "core/atomic_file.h"
#include "hosts/linux/crash_capture.h"
#include "net/zanbo_util.h"
#include "stats/event_codes.h"
#include "stats/log_collect.h"
#include "stats/portal_sandbox.h"
#include "stats/post_log.h"
#include "support/temp_dir.h"

namespace qx {
namespace {

using Counts = std::map<std::string, std::int64_t>;

// Identical records are joined into one line with a count after "=", lines are separated by
// newlines, and an empty key adds nothing. The usingtime value takes the first field, giving
// "usingtime`12``".
TEST(Statistics, BodyTextCountsIdenticalRecords) {
  test::SandboxPlatform sandbox;
  auto& collector = QXLogCollect::sharedInstance();
  for (int i = 0; i < 3; ++i) QXLogCollect::addLogWithKey(events::kStartup);
  QXLogCollect::addLogWithFormat(events::kUsingTime, {12});
  QXLogCollect::addLogWithKey("");
  EXPECT_EQ(collector.getLogsString(), "startup```=3\nusingtime`12``=1");
  collector.clearLogs();
  EXPECT_EQ(collector.getLogsString(), "");
}

TEST(Statistics, UploadDecodesIntoRecordCounts) {
  test::PortalSandbox env;
  // The value contains both "=" and "`" and still decodes into the expected record at the portal.
  QXLogCollect::addLogWithFormat(events::kDownSuccess, {"g=1`x"});  // written unescaped
  QXLogCollect::addLogWithKey(events::kStartup);
  QXLogCollect::addLogWithKey(events::kStartup);
  // The upload starts when collection stops; after it is answered the local records are emptied.
  QXLogCollect::stop();
  ASSERT_TRUE(env.runUntil([&] { return env.portal().inbox().statistics().size() == 1; }));
  const auto upload = env.portal().inbox().statistics().front();
  EXPECT_EQ(upload.error, "");
  EXPECT_EQ(env.portal().inbox().statisticCounts(),
            (Counts{{"downsuccess`g=1`x``", 1}, {"startup```", 2}}));
  EXPECT_TRUE(QXLogCollect::sharedInstance().logs().empty());

  // With nothing recorded since the first upload, stopping again sends nothing, so the portal
  // still counts one /stat.html request.
  QXLogCollect::stop();  // nothing recorded since: no second upload
  ASSERT_TRUE(env.runUntil([&] { return QXLogCollect::sharedInstance().pendingUploads() == 0; }));
  EXPECT_EQ(env.portal().inbox().count("/stat.html"), 1u);
}

// The first tick, at 2 seconds, uploads because nothing has been uploaded yet. The next upload is
// due 600 seconds later: false at 599, true at 600. That upload holds only btn_about, because the
// first upload cleared startup.
TEST(Statistics, TickerUploadsAtTheFirstTickThenEvery600Seconds) {
  test::PortalSandbox env;
  auto& collector = QXLogCollect::sharedInstance();
  QXLogCollect::addLogWithKey(events::kStartup);
  env.sandbox().clock().advance(2);  // the first 2-second tick: nothing was uploaded yet
  ASSERT_TRUE(env.runUntil([&] { return env.portal().inbox().statistics().size() == 1; }));

  QXLogCollect::addLogWithKey(events::kBtnAbout);
  env.sandbox().clock().advance(599);
  EXPECT_FALSE(collector.checkTimeToPost());
  env.sandbox().clock().advance(1);
  EXPECT_TRUE(collector.checkTimeToPost());
  ASSERT_TRUE(env.runUntil([&] { return env.portal().inbox().statistics().size() == 2; }));
  EXPECT_EQ(env.portal().inbox().statistics().back().counts,
            (std::vector<std::pair<std::string, std::int64_t>>{{"btn_about```", 1}}));
}

struct ActivationCase {
  const char* label;
  // marked is the expected value of the firstActivedState setting after the first attempt.
  int status;  // 0: the portal's own answer; -1: no portal listening
  bool marked;
};

class ActivationReport : public ::testing::TestWithParam<ActivationCase> {};

TEST_P(ActivationReport, SentUntilAnsweredWhateverTheStatus) {
  const ActivationCase& c = GetParam();
  test::PortalSandbox env;
  // A positive status makes the portal answer /init.html with that HTTP status.
  if (c.status > 0) env.portal().switches().setRule("/init.html", {.status = c.status});
  env.breakTransport(c.status < 0);
  QXPostLog::postLog(QXPostLog::kActivationReport);
  ASSERT_TRUE(env.runUntil([] { return QXPostLog::pendingReports() == 0; }));
  // Any answer from the portal, even a 500, marks the activation as sent; only a transport failure
  // leaves it unmarked.
  EXPECT_EQ(platform().settings->getBool("firstActivedState"), c.marked);

  env.breakTransport(false);
  // In every case the portal receives /init.html exactly once: after an answer the mark stops a
  // second report, and after a transport failure this attempt is the first that reaches it.
  QXPostLog::postLog(QXPostLog::kActivationReport);  // the next activation
  ASSERT_TRUE(env.runUntil([] { return QXPostLog::pendingReports() == 0; }));
  EXPECT_EQ(env.portal().inbox().count("/init.html"), 1u);
  EXPECT_TRUE(platform().settings->getBool("firstActivedState"));
}

INSTANTIATE_TEST_SUITE_P(Answers, ActivationReport,
                         ::testing::Values(ActivationCase{"answered", 0, true},
                                           ActivationCase{"answered500", 500, true},
                                           ActivationCase{"transportFailure", -1, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The activation report's body is the device post information as the client builds it.
TEST(ActivationReportText, CarriesTheDevicePostInformation) {
  test::PortalSandbox env;
  QXPostLog::postLogWhenActived();
  ASSERT_TRUE(env.runUntil([&] { return env.portal().inbox().activations().size() == 1; }));
  const auto report = env.portal().inbox().activations().front();
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.info, QXZanboUtil::getDevicePostInfo());
}

// Leaves the report of a real crash in the client's crash file.
// Forked before any server or transfer thread exists, so the child cannot inherit a lock that
// another thread held at the fork.
void crashChild(const std::filesystem::path& report, void (*crash)()) {
  const pid_t child = ::fork();
  if (child == 0) {
    installCrashHandlers(report, "imei=&imsi=&model=Linux");
    crash();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The test fails unless the child was killed by a signal.
  ASSERT_TRUE(WIFSIGNALED(status));
}

struct CrashCase {
  const char* label;
  void (*crash)();
  const char* name;
};

class CrashReport : public ::testing::TestWithParam<CrashCase> {};

// The crash runs before the portal sandbox exists, as crashChild's comment requires; its report is
// then moved to the client's crash file path.
TEST_P(CrashReport, LeftByACrashedProcessIsUploadedOnceAnsweredAndDeleted) {
  const CrashCase& c = GetParam();
  test::TempDir crashed;
  crashChild(crashed / "crash.log", c.crash);
  test::PortalSandbox env;
  std::filesystem::create_directories(QXPostLog::getCrashLogPath().parent_path());
  std::filesystem::rename(crashed / "crash.log", QXPostLog::getCrashLogPath());
  const auto report = readFile(QXPostLog::getCrashLogPath());
  ASSERT_TRUE(report.has_value());
  EXPECT_NE(report->find(std::string("ExceptionName:\n") + c.name + "\n"), std::string::npos);

  // Port 9 on loopback has no listener, so the attempt fails and the file stays.
  env.breakTransport(true);  // the first attempt finds no portal: the report stays
  QXPostLog::postLog(QXPostLog::kCrashReport);
  ASSERT_TRUE(env.runUntil([] { return QXPostLog::pendingReports() == 0; }));
  EXPECT_TRUE(std::filesystem::exists(QXPostLog::getCrashLogPath()));

  env.breakTransport(false);
  QXPostLog::postLog(QXPostLog::kCrashReport);
  ASSERT_TRUE(env.runUntil([] { return QXPostLog::pendingReports() == 0; }));
  ASSERT_EQ(env.portal().inbox().crashes().size(), 1u);
  // The portal receives the file's bytes unchanged, and the file is deleted once the upload is
  // answered.
  EXPECT_EQ(env.portal().inbox().crashes().front().text, *report);
  EXPECT_FALSE(std::filesystem::exists(QXPostLog::getCrashLogPath()));

  // With no crash file left, posting starts nothing, so no report is pending even before the loop
  // runs.
  QXPostLog::postLog(QXPostLog::kCrashReport);  // nothing left to send
  EXPECT_EQ(QXPostLog::pendingReports(), 0);
  QXLogCollect::stop();  // one "breakdown" per attempt
  ASSERT_TRUE(env.runUntil([&] {
    return QXLogCollect::sharedInstance().pendingUploads() == 0 &&
           QXLogCollect::sharedInstance().logs().empty();
  }));
  // Two breakdown records: one for the failed attempt and one for the answered one; the third
  // call, which found no file, adds none.
  EXPECT_EQ(env.portal().inbox().statisticCounts()["breakdown```"], 2);
}

void throwUncaught() {
  std::thread([] { throw std::logic_error("bad state"); }).join();
}

// Same fault as in the crash capture test: a write to a low, non-null address kills the child with
// SIGSEGV.
void segfault() {
  // An unmapped address that is not null, so the undefined-behaviour sanitizer lets the fault
  // happen.
  volatile std::uintptr_t address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
}

// Each case is named by its label.
INSTANTIATE_TEST_SUITE_P(Crashes, CrashReport,
                         ::testing::Values(CrashCase{"uncaughtException", throwUncaught,
                                                     "std::logic_error"},
                                           CrashCase{"segmentationFault", segfault, "SIGSEGV"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace qx
