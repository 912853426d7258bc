/*
 * Drives the shared download engine against a loopback package portal whose throttle, redirects
 * and dropped connections the tests switch on. The fixture registers an EventLog in SetUp, which
 * records the engine's callbacks in order, and it checks the device's idle timer to see whether
 * the screen is kept awake. The tests cover the concurrency cap, the order of events, pause and
 * resume through a Range header, a replaced request, failures, cancelling, duplicate adds and
 * batch operations, and calls with missing or unknown game IDs. Each wait goes through runUntil,
 * which pumps the sandbox for at most 30 seconds.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "apps/engine_base.h"
#include "download_fixture.h"
#include "hosts/linux/linux_device.h"
#include "net/http/http_request.h"

namespace qx::test {
namespace {

using Lines = std::vector<std::string>;

class DownloadEngineTest : public DownloadTest {
 protected:
  void SetUp() override { engine().registerDelegate(events_); }
  bool screenKeptOn() {
    // The reference dynamic_cast throws std::bad_cast if the sandbox device is not a LinuxDevice.
    return dynamic_cast<linux_host::LinuxDevice&>(*platform().device).idleTimerDisabled();
  }
  // Runs until the record's partial file holds at least `bytes` (the server is throttled).
  bool runUntilPartial(const QXDownloadRecordPtr& record, std::uintmax_t bytes) {
    // Both the file on disk and the engine's counted length must reach the mark, so later checks
    // see the two in agreement.
    return runUntil(
        [&] { return sizeOf(*record->tempPath.get()) >= bytes && record->tempLenth >= bytes; });
  }

  std::shared_ptr<EventLog> events_ = std::make_shared<EventLog>();
};

TEST_F(DownloadEngineTest, RunsAtMostThreeTransfersAndDeliversEveryPackageIntact) {
  // Slow enough that a loaded machine still starts the third transfer before the first ends.
  portal_.setThrottle(512 << 10);
  std::vector<QXDownloadRecordPtr> records;
  for (size_t i = 0; i < 5; ++i) records.push_back(package(i, 300 << 10));
  // Two games whose URLs end in the same file name keep apart.
  records[0]->url.set(portal_.alias("/alias/a/game.ipa", *records[0]->url.get()));
  records[1]->url.set(portal_.alias("/alias/b/game.ipa", *records[1]->url.get()));
  for (const auto& r : records) engine().addWithDownloadRecord(r);

  EXPECT_EQ(engine().getDownloadCount(), 5u);
  // storedGameIDs reads the queue file with its journal applied, so adding alone must already have
  // saved all five.
  EXPECT_EQ(storedGameIDs().size(), 5u) << "queued records are in the queue file at once";
  EXPECT_EQ(records[0]->dowloadState, QXDownloadStateQueued);
  EXPECT_NE(records[0]->tempPath.get(), records[1]->tempPath.get());
  EXPECT_NE(records[0]->downloadPath.get(), records[1]->downloadPath.get());

  // The idle timer is disabled while transfers run and enabled again once the queue completes, as
  // checked at the end.
  ASSERT_TRUE(runUntil([&] { return screenKeptOn(); }));
  ASSERT_TRUE(runUntil([&] { return events_->has("queueComplete"); }));
  // The portal's peak of concurrent transfers must reach the cap exactly, neither less nor more.
  EXPECT_EQ(portal_.peakTransfers(), QXDownloadEngine::kMaxConcurrentTransfers);
  for (const auto& r : records) {
    SCOPED_TRACE(*r->gameID.get());
    EXPECT_TRUE(finishedIntact(r));
    EXPECT_EQ(r->dowloadState, QXDownloadStateFinished);
    EXPECT_TRUE(r->isDownloadFinish());
    EXPECT_FALSE(r->isRequesting());
  }
  EXPECT_EQ(events_->count("complete"), 5u);
  EXPECT_EQ(events_->lines.back(), "queueComplete") << "the queue ends after the last completion";
  EXPECT_EQ(engine().getDownloadCount(), 0u);
  EXPECT_TRUE(storedGameIDs().empty());
  EXPECT_FALSE(screenKeptOn());
}

TEST_F(DownloadEngineTest, EachDownloadReportsItsStepsInOrder) {
  auto record = package(0, 200 << 10);
  engine().addWithDownloadRecord(record);
  ASSERT_TRUE(runUntil([&] { return events_->has("queueComplete"); }));
  std::string id = *record->gameID.get();
  EXPECT_EQ(events_->lines,
            (Lines{"start " + id, "header " + id, "complete " + id, "queueComplete"}));
  EXPECT_GT(events_->dataEvents, 0);
  // 200 << 10 is 204800, the whole package length, since this request had no partial file to
  // resume from.
  EXPECT_EQ(events_->headerLengths, (std::vector<std::uint64_t>{200 << 10}));
  EXPECT_EQ(record->tempLenth, 200u << 10);
}

TEST_F(DownloadEngineTest, PauseAndResumeContinueFromThePartialFile) {
  portal_.setThrottle(256 << 10);
  auto record = package(1, 400 << 10);
  engine().addWithDownloadRecord(record);
  ASSERT_TRUE(runUntilPartial(record, 64 << 10));

  // Pausing takes effect at once on the state and request flags, while the request count drops to
  // zero only after the sandbox runs.
  engine().pauseWithGameID(record->gameID.get());
  EXPECT_EQ(record->dowloadState, QXDownloadStatePaused);
  EXPECT_FALSE(record->isRequesting());
  EXPECT_FALSE(engine().isInRequestQueueWithGameID(record->gameID.get()));
  ASSERT_TRUE(runUntil([&] { return engine().getRequestCount() == 0; }));
  EXPECT_EQ(storedGameIDs(), (std::vector<std::string>{*record->gameID.get()}));
  auto partial = sizeOf(*record->tempPath.get());
  EXPECT_GT(partial, 0u);

  portal_.setThrottle(0);
  engine().resumeWithGameID(record->gameID.get());
  EXPECT_EQ(record->dowloadState, QXDownloadStateQueued);
  ASSERT_TRUE(runUntil([&] { return events_->count("complete") == 1; }));
  // The resume asks for the rest of the file: with a partial file of 65536 bytes the header is
  // "bytes=65536-".
  EXPECT_EQ(lastRange(record), "bytes=" + std::to_string(partial) + "-");
  // The total is the partial size plus this answer's length; counting restarts from the partial.
  EXPECT_EQ(events_->headerLengths.back(), 400u << 10);
  EXPECT_EQ(record->tempLenth, 400u << 10);
  EXPECT_TRUE(finishedIntact(record));
  EXPECT_EQ(events_->count("failed"), 0u);
}

TEST_F(DownloadEngineTest, ARequestItsRecordHasReplacedChangesNothing) {
  portal_.setThrottle(256 << 10);
  auto record = package(1, 300 << 10);
  engine().addWithDownloadRecord(record);
  ASSERT_TRUE(runUntilPartial(record, 64 << 10));

  // The record now holds a request that was never started, so callbacks still arriving from the
  // old transfer must be ignored.
  record->request.set(HttpRequest::create(*record->url.get()));  // never started
  // A step that had passed its check before the swap ends on the engine's serial queue first.
  std::atomic<bool> drained{false};
  engineTaskQueue().background([&] { drained = true; });
  ASSERT_TRUE(runUntil([&] { return drained.load(); }));
  // Captured only after the drain, so any step that passed its check before the swap has already
  // been counted.
  const std::uint64_t counted = record->tempLenth;
  portal_.setThrottle(0);
  // The queue's end is told after every step of the old transfer has been handled.
  ASSERT_TRUE(runUntil([&] { return events_->has("queueComplete"); }));
  // Letting the old transfer run at full speed must produce no completion and no further count.
  EXPECT_EQ(events_->count("complete"), 0u);
  EXPECT_NE(record->dowloadState, QXDownloadStateFinished);
  EXPECT_EQ(record->tempLenth, counted) << "the old transfer's bytes were counted";
}

TEST_F(DownloadEngineTest, DroppedConnectionFailsTheRecordAndAResumeCompletesIt) {
  // The next package download is cut after 100 << 10 = 102400 bytes, which is why the partial file
  // holds exactly that much and the resume asks for "bytes=102400-".
  portal_.dropNextAfter(100 << 10);
  auto record = package(2, 300 << 10);
  engine().addWithDownloadRecord(record);
  ASSERT_TRUE(runUntil([&] { return events_->count("failed") == 1; }));
  EXPECT_TRUE(record->isFailed);
  EXPECT_EQ(record->dowloadState, QXDownloadStateFailed);
  // A failed record keeps its entry in the queue file so that it can be resumed later.
  EXPECT_EQ(storedGameIDs(), (std::vector<std::string>{*record->gameID.get()}))
      << "a failed record stays";
  EXPECT_EQ(sizeOf(*record->tempPath.get()), 100u << 10);
  EXPECT_EQ(record->failureReason.get(), "A connection failure occurred");

  engine().resumeWithDownloadRecord(record);
  // Resuming clears the failure flag synchronously, before any transfer starts.
  EXPECT_FALSE(record->isFailed);
  ASSERT_TRUE(runUntil([&] { return events_->count("complete") == 1; }));
  EXPECT_EQ(lastRange(record), "bytes=102400-");
  EXPECT_TRUE(finishedIntact(record));
}

TEST_F(DownloadEngineTest, AnErrorAnswerIsAFailureNotAPackage) {
  auto record = package(3, 10);
  // The suffix points the request at a path that answers with an error status rather than the
  // package.
  record->url.set(*record->url.get() + ".gone");
  engine().addWithDownloadRecord(record);
  ASSERT_TRUE(runUntil([&] { return events_->has("queueComplete"); }));
  EXPECT_EQ(events_->count("failed"), 1u);
  EXPECT_EQ(events_->count("complete"), 0u);
  // contentLenth stays at the 10 the fixture set, and nothing is counted toward tempLenth, so an
  // error body is neither saved nor measured.
  EXPECT_EQ(record->contentLenth, 10u) << "an error page is no package length";
  EXPECT_EQ(record->tempLenth, 0u);
  // The failed record stays in the download queue.
  EXPECT_TRUE(engine().isInDownloadQueueWithGameID(record->gameID.get()));
}

TEST_F(DownloadEngineTest, CancelAndPauseReportNeitherFailureNorCompletion) {
  portal_.setThrottle(128 << 10);
  auto cancelled = package(0, 300 << 10);
  auto paused = package(1, 300 << 10);
  engine().addWithDownloadRecord(cancelled);
  engine().addWithDownloadRecord(paused);
  ASSERT_TRUE(runUntil([&] { return cancelled->tempLenth > 0 && paused->tempLenth > 0; }));

  // The game is cancelled and the other paused while both are mid-transfer, since each has already
  // counted bytes.
  engine().cancelWithGameID(cancelled->gameID.get());
  engine().pauseWithGameID(paused->gameID.get());
  EXPECT_EQ(cancelled->dowloadState, QXDownloadStateCancelled);
  ASSERT_TRUE(runUntil([&] { return events_->has("queueComplete"); }));
  EXPECT_EQ(events_->count("failed"), 0u);
  EXPECT_EQ(events_->count("complete"), 0u);
  EXPECT_FALSE(cancelled->isFailed);
  EXPECT_EQ(cancelled->dowloadState, QXDownloadStateCancelled);
  EXPECT_EQ(paused->dowloadState, QXDownloadStatePaused);
  EXPECT_EQ(storedGameIDs(), (std::vector<std::string>{*paused->gameID.get()}));
  // Cancelling leaves the partial file on disk.
  EXPECT_TRUE(std::filesystem::exists(*cancelled->tempPath.get()))
      << "deleting files is the screens' job";
}

TEST_F(DownloadEngineTest, AddingAQueuedGameAgainChangesNothing) {
  // Its requests never get an answer, so no completion or progress saves the queue file during the
  // test.
  SilentServer silent;
  auto record = package(4, 10);
  record->url.set(silent.url("twice.ipa"));
  engine().addWithDownloadRecord(record);
  auto request = record->request.get();
  // Created after the first add, so it counts only the saves that the repeated adds might cause.
  SaveCounter writes(JournaledArrayFile(QXDownloadEngine::getDownloadingCfgPath()));

  auto copy = std::make_shared<QXDownloadRecord>();
  copy->gameID.set(record->gameID.get());
  copy->url.set(record->url.get());
  // Adding an equal record, or the same record again, while the game is queued keeps the original
  // record and its request, leaves one request and saves nothing.
  engine().addWithDownloadRecord(copy);
  engine().addWithDownloadRecord(record);
  EXPECT_EQ(engine().getDownloadRecordWithGameID(record->gameID.get()), record);
  EXPECT_EQ(record->request.get(), request);
  EXPECT_EQ(engine().getRequestCount(), 1u);
  EXPECT_EQ(writes.count(), 0);
}

TEST_F(DownloadEngineTest, ResumingAPausedGameWithANewRecordKeepsItsPlaceAndItsBytes) {
  portal_.setThrottle(128 << 10);
  auto first = package(5, 300 << 10);
  auto second = package(6, 300 << 10);
  engine().addWithDownloadRecord(first);
  engine().addWithDownloadRecord(second);
  // The first game is paused at once, so the second one can run.
  engine().pauseWithGameID(first->gameID.get());
  ASSERT_TRUE(runUntilPartial(second, 16 << 10));
  engine().pauseWithGameID(second->gameID.get());
  ASSERT_TRUE(runUntil([&] { return engine().getRequestCount() == 0; }));
  auto partial = sizeOf(*second->tempPath.get());

  auto again = std::make_shared<QXDownloadRecord>();
  again->gameID.set(second->gameID.get());
  again->url.set(second->url.get());
  portal_.setThrottle(0);
  engine().addWithDownloadRecord(again);
  // The new record takes the paused record's place at index 1, behind the first game, and replaces
  // it as the stored object.
  EXPECT_EQ(engine().getDownloadRecordIndexWithGameID(second->gameID.get()), 1);
  EXPECT_EQ(engine().getDownloadRecordWithGameID(second->gameID.get()), again);
  ASSERT_TRUE(runUntil([&] { return events_->count("complete") == 1; }));
  // The new record resumes from the paused record's partial file instead of starting over.
  EXPECT_EQ(lastRange(second), "bytes=" + std::to_string(partial) + "-");
  EXPECT_EQ(readAll(*again->downloadPath.get()), bytesOf(second));
}

TEST_F(DownloadEngineTest, BatchesWriteTheQueueFileOnceAndCallTheirFinishBlock) {
  SilentServer silent;
  std::vector<QXDownloadRecordPtr> records;
  std::vector<Map> stored;
  for (int i = 0; i < 4; ++i) {
    records.push_back(package(static_cast<size_t>(i), 10));
    records.back()->url.set(silent.url("batch" + std::to_string(i) + ".ipa"));
    stored.push_back(records.back()->encode());
  }
  ASSERT_TRUE(writeStoredRecords(QXDownloadEngine::getDownloadingCfgPath(), stored));
  // Loading the queue file returns the four stored records, restored paused, and the batch cases
  // below act on these same objects in turn.
  auto restored = *engine().loadDownloadingCfg();

  struct Case {
    const char* name;
    // A pointer to a batch member taking the records and a finish block; each case below calls
    // one.
    void (QXDownloadEngine::*batch)(const QXDownloadEngine::Records&, const std::function<void()>&);
    size_t listed, requests;
    int writes;
  } cases[] = {
      // Pausing what was restored paused changes nothing the file holds: it is left alone.
      {"pause restored records", &QXDownloadEngine::pauseDownloadBatch, 4, 0, 0},
      {"add", &QXDownloadEngine::addDownloadBatch, 4, 4, 1},
      {"cancel", &QXDownloadEngine::cancelDownloadBatch, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveCounter writes(JournaledArrayFile(QXDownloadEngine::getDownloadingCfgPath()));
    bool finished = false;
    (engine().*c.batch)(restored, [&] { finished = true; });
    EXPECT_TRUE(finished);
    // A batch saves the queue file at most once, however many records it holds: add writes once
    // for four records.
    EXPECT_EQ(writes.count(), c.writes);
    EXPECT_EQ(storedGameIDs().size(), c.listed);
    // Counts how many of the restored records are requesting after the batch: four after add, none
    // after pause or cancel.
    EXPECT_EQ(
        std::count_if(restored.begin(), restored.end(), [](auto& r) { return r->isRequesting(); }),
        static_cast<long>(c.requests));
  }
}

TEST_F(DownloadEngineTest, UnknownAndAbsentGameIDsAreIgnored) {
  auto record = package(7, 10);
  // A record with no gameID is ignored, as are a null record, an unknown ID and absent IDs; an
  // unknown ID's index is -1.
  record->gameID.set(std::nullopt);
  engine().addWithDownloadRecord(record);
  engine().addWithDownloadRecord(nullptr);
  engine().resumeWithGameID("not.there_1");
  engine().pauseWithGameID(std::nullopt);
  engine().cancelWithGameID(std::nullopt);
  EXPECT_EQ(engine().getDownloadCount(), 0u);
  EXPECT_EQ(engine().getRequestCount(), 0u);
  EXPECT_FALSE(engine().isInRequestQueueWithGameID(std::nullopt));
  EXPECT_EQ(engine().indexInDownloadingQueueWithGameID("not.there_1"), -1);
}

}  // namespace
}  // namespace qx::test
