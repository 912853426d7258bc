/*
 * Drives the client's download, resume, cancel and downloads commands against the portal fixture
 * of KestrixHome. It covers pausing on an interrupt and resuming with a byte range, failure after
 * a dropped connection, cancel refusing paths outside the download folder, and usage errors. It
 * also checks formatBytes on its own.
 */
#include <signal.h>

#include "apps/download_record.h"
#include "core/atomic_file.h"
#include "core/stored_list.h"
#include "hosts/cli/download_progress.h"
#include "kestrix_home.h"

namespace qx::test {
namespace {

class DownloadCommandsTest : public KestrixHome {};

TEST_F(DownloadCommandsTest, InterruptPausesAndResumeFinishesFromThePartialFile) {
  slowPackages({kTurboDrift}, 2 << 20, 256 << 10);
  auto child = spawn({"download", kTurboDrift.portalId});
  // The interrupt comes only after at least 64 KiB is on disk, so there is a partial file to
  // resume.
  waitForPartial(kTurboDrift, 64 << 10);
  ::kill(child->pid(), SIGINT);
  // 130 is 128 plus SIGINT's number 2, the usual exit code for a process ended by an interrupt.
  EXPECT_EQ(child->wait().exitCode, 130);

  auto listed = kestrix({"downloads"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_TRUE(listed.out.starts_with(kTurboDrift.gameID() + "  paused  ")) << listed.out;
  auto size = std::filesystem::file_size(partialFile(kTurboDrift));
  // The package is 2 MiB (2 << 20), so a smaller partial file proves the download stopped short.
  EXPECT_LT(size, 2u << 20);

  // Throttling is lifted, so the resumed download runs to the end.
  portal_->switches().setThrottle(0);
  auto resumed = kestrix({"resume", kTurboDrift.gameID()});
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  auto url = *portal_->packageUrl(kTurboDrift.bundle);
  EXPECT_EQ(portal_->inbox().last(url.substr(portal_.baseUrl().size()))->header("Range"),
            "bytes=" + std::to_string(size) + "-");
  EXPECT_EQ(readFile(packageFile(kTurboDrift)), portalBytes(kTurboDrift));
  EXPECT_EQ(kestrix({"downloads"}).out, "no downloads\n");
}

TEST_F(DownloadCommandsTest, DownloadsAGameByItsPortalIdAndCancelsAPausedOne) {
  auto done = kestrix({"download", kTurboDrift.portalId});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(readFile(packageFile(kTurboDrift)), portalBytes(kTurboDrift));

  auto unknown = kestrix({"download", "999999"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("no game 999999"), std::string::npos) << unknown.err;

  // A dropped connection leaves a failed download with its partial file; cancel removes both.
  portal_->switches().dropAfter(100 << 10, 1, "/files/packages/");
  auto dropped = kestrix({"download", kIronSquad.portalId});
  EXPECT_EQ(dropped.exitCode, 1);
  EXPECT_NE(dropped.err.find(kIronSquad.gameID() + " failed: A connection failure occurred"),
            std::string::npos)
      << dropped.err;
  EXPECT_TRUE(std::filesystem::exists(partialFile(kIronSquad)));
  EXPECT_TRUE(kestrix({"downloads"}).out.starts_with(kIronSquad.gameID() + "  paused  100.0 KiB"))
      << "restored paused";
  auto cancelled = kestrix({"cancel", kIronSquad.gameID()});
  EXPECT_EQ(cancelled.exitCode, 0) << cancelled.err;
  EXPECT_FALSE(std::filesystem::exists(partialFile(kIronSquad)));
  EXPECT_EQ(kestrix({"downloads"}).out, "no downloads\n");
  // A second cancel finds no such download and exits 1.
  EXPECT_EQ(kestrix({"cancel", kIronSquad.gameID()}).exitCode, 1);
}

// The queue file names the partial file, but cancel deletes nothing outside the download folder.
TEST_F(DownloadCommandsTest, CancelKeepsAFileOutsideTheDownloadFolder) {
  portal_->switches().dropAfter(100 << 10, 1, "/files/packages/");
  ASSERT_EQ(kestrix({"download", kIronSquad.portalId}).exitCode, 1);
  const auto queueFile = home() / "Documents/downloading.cfg";
  auto stored = readStoredRecords(queueFile, QXDownloadRecord::kCurrentVersion);
  ASSERT_TRUE(stored.isOk() && stored->size() == 1u);
  for (const auto& path :
       {dir_ / "precious.txt", home() / "Documents/download/../../../climbed.txt"}) {
    ASSERT_TRUE(writeFileAtomically(path, "keep me").isOk());
    (*stored)[0].set("tempPath", path.string());
    ASSERT_TRUE(writeStoredRecords(queueFile, *stored).isOk());
    // Cancel still succeeds; only the file stays.
    EXPECT_EQ(kestrix({"cancel", kIronSquad.gameID()}).exitCode, 0) << path;
    EXPECT_EQ(readFile(path), "keep me") << path;
  }
}

TEST_F(DownloadCommandsTest, UsageErrors) {
  // A missing id, the --url option and an unknown option each exit 2.
  for (std::vector<std::string> args : {std::vector<std::string>{"download"},
                                        {"download", "--url", "http://127.0.0.1:9/x.ipa"},
                                        {"download", "--bogus", "1"}}) {
    EXPECT_EQ(kestrix(args).exitCode, 2) << args.back();
  }
}

// Rounded as printf's "%.1f" rounds the exact value: ties go to the even tenth.
TEST(FormatBytes, OneDecimalFromKiBUpWithTheUnit) {
  // 1075/1024 is about 1.0498, which gives 1.0, and 1076/1024 is about 1.0508, which gives 1.1.
  // 1280/1024 is exactly 1.25, which rounds to the even 1.2. UINT64_MAX is just under 2^64, and
  // 2^64 bytes divided by 2^40 is 16777216 TiB, so it prints as 16777216.0.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1075, "1.0 KiB"},
      {1076, "1.1 KiB"},
      {1280, "1.2 KiB"},
      {1331, "1.3 KiB"},
      {1536 << 10, "1.5 MiB"},
      {5ull << 30, "5.0 GiB"},
      {UINT64_MAX, "16777216.0 TiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(cli::formatBytes(bytes), text) << bytes;
}

}  // namespace
}  // namespace qx::test
