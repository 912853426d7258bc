// What a resumed file download does with each kind of answer, and with a full disk.

#include <signal.h>
#include <sys/resource.h>

#include "http_fixture.h"

namespace qx::test {
namespace {

// The letter depends on both i and i / 97, so bytes taken from the wrong offset do not match. For
// example, i = 0 gives 'A', i = 1 gives 'N' and i = 2 gives 'A' again, while i = 97 gives 'O'.
const std::string kBody = [] {
  std::string s(100000, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('A' + (i * 13 + i / 97) % 26);
  return s;
}();

struct ResumeCase {
  std::string name;
  // The temporary file is written with these bytes before the request, so its size sets the start
  // of the Range header.
  std::string partial;  // the temporary file before the request
  ServedBody served;
  std::string outcome;  // the final event, or its start for messages naming paths
  std::optional<std::string> destination;
  std::optional<std::string> temporary;
  // This is what request->partialDownloadSize() must report after the run: 40000 when the server's
  // bytes continued the partial, and 0 when the answer was refused or replaced it.
  std::int64_t partialDownloadSize;
};

// gtest prints a case by its name only, so a failure does not dump 100000-byte strings.
void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

class HttpResumeTest : public HttpTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(HttpResumeTest, KeepsOnlyWholeFilesAndNeverMixesAnswers) {
  const ResumeCase& c = GetParam();
  server.serve("/game.ipa", c.served);
  writeFile(dir / "game.ipa.tmp", c.partial);
  auto request = HttpRequest::create(server.url("/game.ipa"));
  request->setDownloadDestinationPath(dir / "game.ipa");
  request->setTemporaryFileDownloadPath(dir / "game.ipa.tmp");
  request->setAllowResumeForFileDownloads(true);
  auto recorder = run(request);

  // Only the start of the last event is compared, because failure messages go on to name paths
  // inside the test directory.
  EXPECT_EQ(recorder->events.back().substr(0, c.outcome.size()), c.outcome)
      << recorder->events.back();
  // Every case asks for a resume from the partial's size, even when the partial is already the
  // whole body, as in "bytes=100000-".
  EXPECT_EQ(server.received("/game.ipa").at(0).header("Range"),
            "bytes=" + std::to_string(c.partial.size()) + "-");
  EXPECT_EQ(request->partialDownloadSize(), c.partialDownloadSize);
  // A missing file gives nullopt, so an absent file is told apart from an empty one.
  auto contentOf = [&](const char* name) -> std::optional<std::string> {
    if (!std::filesystem::exists(dir / name)) return std::nullopt;
    return readFile(dir / name);
  };
  EXPECT_EQ(contentOf("game.ipa"), c.destination);
  EXPECT_EQ(contentOf("game.ipa.tmp"), c.temporary);
}

const std::string kHead = kBody.substr(0, 40000);

// A Content-Range starting at 39000 instead of 40000 is refused and the partial is kept. A server
// that ignores the range sends the whole body, which replaces the '#' bytes instead of being
// appended. Dropping after 10000 bytes leaves 40000 + 10000 = 50000 bytes. An announced total of
// 120000 leaves all 100000 bytes in the temporary file, and the file is not moved.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpResumeTest,
    ::testing::Values(ResumeCase{"RangeAtThePartialSizeIsAppended",
                                 kHead,
                                 {.body = kBody},
                                 "finished",
                                 kBody,
                                 std::nullopt,
                                 40000},
                      ResumeCase{"RangeElsewhereFailsAndKeepsThePartial",
                                 kHead,
                                 {.body = kBody, .contentRange = "bytes 39000-99999/100000"},
                                 "failed: The server resumed",
                                 std::nullopt,
                                 kHead,
                                 0},
                      ResumeCase{"WholeBodyInsteadOfARangeStartsAgain",
                                 std::string(40000, '#'),
                                 {.body = kBody, .honourRange = false},
                                 "finished",
                                 kBody,
                                 std::nullopt,
                                 0},
                      ResumeCase{"CompressedAnswerIsRefusedAndKeepsThePartialFile",
                                 kHead,
                                 {.body = kBody, .gzip = true},
                                 "failed: The server sent",
                                 std::nullopt,
                                 kHead,
                                 0},
                      ResumeCase{"UnsatisfiableRangeForAWholeFileCompletes",
                                 kBody,
                                 {.body = kBody},
                                 "finished",
                                 kBody,
                                 std::nullopt,
                                 100000},
                      ResumeCase{"UnsatisfiableRangeForAnyOtherSizeFails",
                                 kBody + "tail",
                                 {.body = kBody},
                                 "failed: The server refused to resume",
                                 std::nullopt,
                                 kBody + "tail",
                                 0},
                      ResumeCase{"ShortAnswerFailsAndKeepsWhatCame",
                                 kHead,
                                 {.body = kBody, .dropAfter = 10000},
                                 "failed: A connection failure occurred",
                                 std::nullopt,
                                 kBody.substr(0, 50000),
                                 40000},
                      ResumeCase{"FileShortOfTheAnnouncedTotalIsNotMoved",
                                 kHead,
                                 {.body = kBody, .contentRange = "bytes 40000-99999/120000"},
                                 "failed: The download of",
                                 std::nullopt,
                                 kBody,
                                 40000}),
    [](const auto& info) { return info.param.name; });

// A full disk, or a file that may not grow: the request fails with the system's reason and the
// bytes already written stay for a later resume.
TEST_F(HttpTest, WriteFailureFailsWithTheReasonAndKeepsWhatWasWritten) {
  server.serve("/big.ipa", {.body = kBody});
  // A 32768-byte limit stops the download partway through the 100000-byte body.
  const rlim_t limit = 32 * 1024;
  rlimit old{};
  // The old limit is saved so it can be restored before the second run, which must be able to
  // finish the file.
  getrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_IGN);  // past the limit, write() fails with EFBIG instead of a signal
  rlimit capped = old;
  // Only the soft limit is lowered; the hard limit stays as it was.
  capped.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);

  // Both runs use the same paths with resume on, so the second run continues from the bytes the
  // first one wrote.
  auto makeRequest = [&] {
    auto r = HttpRequest::create(server.url("/big.ipa"));
    r->setDownloadDestinationPath(dir / "big.ipa");
    r->setTemporaryFileDownloadPath(dir / "big.ipa.tmp");
    r->setAllowResumeForFileDownloads(true);
    return r;
  };
  auto recorder = run(makeRequest());
  setrlimit(RLIMIT_FSIZE, &old);
  std::string tmp = (dir / "big.ipa.tmp").string();
  EXPECT_EQ(recorder->events.back(),
            "failed: Failed to write to the download file '" + tmp + "': File too large");
  // The temporary file holds exactly the bytes written before the limit was reached, the first
  // 32768 of the body.
  EXPECT_EQ(readFile(tmp), kBody.substr(0, limit));

  EXPECT_EQ(run(makeRequest())->events.back(), "finished");
  EXPECT_EQ(readFile(dir / "big.ipa"), kBody);
}

TEST_F(HttpTest, FullDiskFailsWithItsReason) {
  server.serve("/big.ipa", {.body = kBody});
  auto request = HttpRequest::create(server.url("/big.ipa"));
  request->setDownloadDestinationPath(dir / "big.ipa");
  // Every write to /dev/full fails with ENOSPC. Resume is not enabled here, and the destination
  // must never be created.
  request->setTemporaryFileDownloadPath("/dev/full");
  EXPECT_EQ(run(request)->events.back(),
            "failed: Failed to write to the download file '/dev/full': No space left on device");
  EXPECT_FALSE(std::filesystem::exists(dir / "big.ipa"));
}

}  // namespace
}  // namespace qx::test
