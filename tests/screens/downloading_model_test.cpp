// The downloading list: row texts from the record's state, live texts from the engine's
// callbacks, the checks before continuing, and the batches of the foot bar acting on the marked
// downloads against the embedded portal while rows change.
#include "screens/downloading_model.h"

#include "apps/app_mgr_core.h"
#include "core/setting_keys.h"
#include "download/download_fixture.h"
#include "screens/download_manager_model.h"
#include "screens_fixture.h"

namespace qx::test {
namespace {

using Kind = linux_host::NoticeRecord::Kind;

// Reads the game id through the record's `gameID` accessor. The tests use it as the key for rows,
// marks and engine lookups.
std::string id(const QXDownloadRecordPtr& record) { return *record->gameID.get(); }

// Searches a snapshot of rows one by one for a game id. It returns a pointer into the vector it
// was given, or null when no row matches; the delete batch relies on null.
const DownloadingRow* rowOf(const std::vector<DownloadingRow>& rows, const std::string& gameID) {
  for (const auto& row : rows)
    if (id(row.record) == gameID) return &row;
  return nullptr;
}

// Adds one `DownloadingModel` on top of `DownloadTest`, shared by the steps of each test below.
class DownloadingModelTest : public DownloadTest {
 protected:
  // Records restored from the queue file come back paused, with no transfer.
  std::vector<QXDownloadRecordPtr> restorePaused(size_t count) {
    std::vector<Map> stored;
    for (size_t i = 0; i < count; ++i) {
      // Each record is 3 << 20 = 3145728 bytes, with 3 << 19 = 1572864 already held. Every
      // restored row therefore has progress 1572864 / 3145728 = 0.5, and the live text later reads
      // 1.50M/3.00M.
      auto record = package(i, 3 << 20);
      record->tempLenth = 3 << 19;
      stored.push_back(record->encode());
    }
    // The records are written where the engine reads its queue, then loaded and reloaded into the
    // model. The rows thus come from the stored file rather than from live adds.
    EXPECT_TRUE(writeStoredRecords(QXDownloadEngine::getDownloadingCfgPath(), stored));
    engine().loadDownloadingCfg();
    model.reload();
    // Returns the engine's own records, so flags the test sets on them are what the model reads.
    return engine().getDownloadList();
  }

  DownloadingModel model;
};

TEST_F(DownloadingModelTest, RowTextsAndButtonsFollowTheRecordAndTheCallbacks) {
  auto records = restorePaused(3);
  records[1]->isInstalling = true;
  records[2]->isFailed = true;
  // Each case gives a record's expected status text and which buttons show. A busy row is expected
  // not to be markable (see the markable check).
  struct Case {
    size_t index;
    std::string status;
    bool pause, resume, busy;
  } cases[] = {
      {0, "已暂停", false, true, false},
      {1, "正在安装", false, false, true},
      {2, "下载失败", false, true, false},
  };
  // The rows are taken once, after the flags were set, so they reflect the flags without any
  // engine callback.
  auto rows = model.rows();
  for (const Case& c : cases) {
    const auto* row = rowOf(rows, id(records[c.index]));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, c.status);
    EXPECT_EQ(row->pauseShown, c.pause) << c.status;
    EXPECT_EQ(row->continueShown, c.resume) << c.status;
    EXPECT_EQ(row->busy, c.busy);
    EXPECT_EQ(row->markable, !c.busy);
    // The progress is 0.5 in every state, installing and failed included, since it comes from the
    // held and total lengths alone.
    EXPECT_DOUBLE_EQ(row->progress, 0.5);
  }
  // With speed 120, `onReceiveData` gives the two-decimal text and "120 KB/S". `onHeader` then
  // gives the one-decimal text, and `onFailed` replaces both with the failure text.
  records[0]->speed = 120;
  model.onReceiveData(records[0]);
  EXPECT_EQ(rowOf(model.rows(), id(records[0]))->status, "1.50M/3.00M");
  EXPECT_EQ(rowOf(model.rows(), id(records[0]))->speed, "120 KB/S");
  model.onHeader(records[0]);
  EXPECT_EQ(rowOf(model.rows(), id(records[0]))->status, "1.5M/3.0M");
  model.onFailed(records[0]);
  EXPECT_EQ(rowOf(model.rows(), id(records[0]))->status, "下载失败");
  // Reload derives the text from the record again. The record is still paused, so the failure set
  // by the callback does not survive a redraw.
  model.reload();
  EXPECT_EQ(rowOf(model.rows(), id(records[0]))->status, "已暂停") << "a redrawn row";
}

TEST_F(DownloadingModelTest, ContinueChecksTheNetworkAndAsksOutsideWiFi) {
  auto records = restorePaused(1);
  const std::string sid = *records[0]->serverGameID.get();
  // With no network, continuing shows the notice and marks the row failed, but starts no request.
  setNetwork("none");
  model.continueRow(id(records[0]));
  EXPECT_TRUE(noticeShows(sandbox_, Kind::StatusBar, "无网络连接"));
  EXPECT_EQ(model.rows()[0].status, "下载失败");
  EXPECT_FALSE(records[0]->isRequesting());

  // On a mobile network with the not-WiFi reminder on, continuing asks through an alert instead of
  // starting.
  setNetwork("mobile");
  platform().settings->set(settings::kNotWifiRemind, true);
  model.continueRow(id(records[0]));
  ASSERT_EQ(sandbox_.notices().pendingAlerts(), 1u);
  ASSERT_TRUE(sandbox_.notices().answerAlert(true));  // cancel
  EXPECT_FALSE(records[0]->isRequesting());
  // The continue record is keyed by the server game id. It counts 2, one for each press, whichever
  // way the check ended.
  EXPECT_EQ(recorded("btn_dm_continue`mr`" + sid + "`"), 2) << "refused or not, it is counted";
}

TEST_F(DownloadingModelTest, SelectAllLeavesOutPackagesBeingInstalled) {
  auto records = restorePaused(3);
  records[1]->isInstalling = true;
  // The manager wraps the downloading list. Editing must be on before select all marks anything.
  DownloadManagerModel manager;
  manager.reload();
  manager.toggleEditing();
  manager.toggleSelectAll();
  auto& marks = manager.downloading().marks();
  // Select all marks records 0 and 2 only, leaving out the installing record 1.
  EXPECT_EQ(marks.marked(), (std::set<std::string>{id(records[0]), id(records[2])}));
  EXPECT_TRUE(marks.footBarEnabled());
  // Toggling the mark of an installing row leaves it unmarked.
  manager.downloading().toggleMark(id(records[1]));
  EXPECT_FALSE(marks.isMarked(id(records[1])));
  // With two downloads marked, all four foot bar buttons are enabled.
  EXPECT_EQ(manager.bar(), (EditBarButtons{true, true, true, true}));
  EXPECT_EQ(recorded("btn_dm_edit`xzz``"), 1);
  EXPECT_EQ(recorded("btn_dm_selectall`xzz``"), 1);
}

TEST_F(DownloadingModelTest, BatchesActOnTheMarkedDownloadsWhileRowsChange) {
  // At 256 KiB/s an 8 MiB package takes 32 seconds of transfer, so each batch acts while the
  // downloads are in flight.
  portal_.setThrottle(256 * 1024);
  std::vector<QXDownloadRecordPtr> records;
  for (size_t i = 0; i < 4; ++i) {
    records.push_back(package(i, 8 << 20));
    engine().addWithDownloadRecord(records.back());
  }
  auto& a = records[0];
  auto& b = records[1];
  auto& c = records[2];
  // Waiting for bytes on b ensures b has a partial file on disk before anything is marked.
  ASSERT_TRUE(runUntil([&] { return b->tempLenth > 0; }));
  model.reload();
  model.setEditing(true);
  // Marks b and the fourth download, leaving c unmarked as the control.
  model.toggleMark(id(b));
  model.toggleMark(id(records[3]));
  // The first row goes away under the marks, as a finished download's row does.
  engine().cancelWithGameID(id(a));
  model.onComplete(a);

  bool done = false;
  // The batch ends asynchronously and reports through the callback, so the test runs the loop
  // until it fires.
  model.pauseMarked([&] { done = true; });
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_FALSE(b->isRequesting());
  EXPECT_FALSE(records[3]->isRequesting());
  EXPECT_TRUE(c->isRequesting()) << "an unmarked download runs on";
  // The partial path is kept so the delete step can check that the same file is removed.
  auto partial = *b->tempPath.get();
  EXPECT_TRUE(std::filesystem::exists(partial)) << "pausing keeps the partial file";
  EXPECT_FALSE(model.marks().footBarEnabled()) << "a batch empties the marks";

  // The marks were emptied by the pause batch, so they are set again before continuing.
  model.toggleMark(id(b));
  model.toggleMark(id(records[3]));
  done = false;
  model.continueMarked([&] { done = true; });
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_TRUE(b->isRequesting());
  EXPECT_TRUE(records[3]->isRequesting());

  // Waits for fresh bytes on b so the delete has a partial file to remove.
  ASSERT_TRUE(runUntil([&] { return b->tempLenth > 0; }));
  model.toggleMark(id(b));
  done = false;
  model.deleteMarked([&] { done = true; });
  // The row is removed synchronously, before the batch's callback runs.
  EXPECT_EQ(rowOf(model.rows(), id(b)), nullptr) << "the row goes at once";
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_FALSE(engine().isInDownloadQueueWithGameID(id(b)));
  EXPECT_FALSE(std::filesystem::exists(partial)) << "deleting removes the partial file";
  EXPECT_EQ(b->tempLenth, 0u);
  EXPECT_TRUE(engine().isInDownloadQueueWithGameID(id(c)));
  // One status-bar notice per batch (pause, continue, delete), checked in that order once all
  // three are shown.
  ASSERT_TRUE(runUntil([&] { return noticesOf(sandbox_, Kind::StatusBar).size() == 3; }));
  EXPECT_EQ(noticesOf(sandbox_, Kind::StatusBar),
            (std::vector<std::string>{"暂停成功", "成功添加到下载队列", "取消下载成功"}));
  EXPECT_EQ(recorded("btn_dm_pause`bj``"), 1);
  EXPECT_EQ(recorded("btn_dm_continue`bj``"), 1);
  // The delete record carries the count of marked downloads, here 1.
  EXPECT_EQ(recorded("btn_dm_delete`xzz`1`"), 1);
}

}  // namespace
}  // namespace qx::test
