// The install engine over the virtual device: lists and their files, queued and direct
// installations, refused packages, the uninstall queue, and two installations from two threads.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "apps/install_pkg_engine.h"
#include "core/stored_list.h"
#include "install_fixture.h"
#include "platform/installation_service.h"
#include "platform/platform.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

QXInstallPkgEngine& engine() { return QXInstallPkgEngine::installPkgEngine(); }

// Reads the stored records of a list file and returns their gameID strings in file order.
std::vector<std::string> storedGameIDs(const fs::path& path) {
  std::vector<std::string> ids;
  auto stored = readStoredRecords(path, QXDownloadRecord::kCurrentVersion);
  EXPECT_TRUE(stored.isOk());
  for (const Map& m : stored.value()) ids.push_back((*m.find("gameID")).asString());
  return ids;
}

// A record without a gameID shows up as "?".
std::vector<std::string> gameIDs(const QXInstallPkgEngine::Records& records) {
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r->gameID.get().value_or("?"));
  return ids;
}

class InstallEngineTest : public InstallTest {
 protected:
  void SetUp() override {
    // The files must exist before registerDelegate creates the engine, because the engine reads
    // them as it is created.
    writeFilesBeforeStart();
    engine().registerDelegate(log_);  // creates the engine, which loads its files
  }
  // Hook for subclasses that prepare the list files; the default writes nothing.
  virtual void writeFilesBeforeStart() {}
};

TEST_F(InstallEngineTest, ListsMoveARepeatedGameIDAndAreWrittenAtOnce) {
  auto a = recordFor("com.a", "1.0", "/nowhere/a.ipa");
  auto b = recordFor("com.b", "1.0", "/nowhere/b.ipa");
  auto a2 = recordFor("com.a", "1.0", "/nowhere/a-again.ipa");  // same gameID, another object
  auto a3 = recordFor("com.a", "2.0", "/nowhere/a-2.ipa");

  // gameID is identifier_version. The package list puts new records in front, and a repeated
  // gameID replaces the old entry: a gives [a], b gives [b, a], a2 gives [a2, b], a3 gives [a3,
  // a2, b].
  for (const auto& r : {a, b, a2, a3}) engine().addPkgRecord(r);
  EXPECT_EQ(gameIDs(engine().getMutalePkgList()),
            (std::vector<std::string>{"com.a_2.0", "com.a_1.0", "com.b_1.0"}));
  // The entry for com.a_1.0 is the later object a2, not a.
  EXPECT_EQ(engine().getPkgRecordWithGameID("com.a_1.0"), a2);
  EXPECT_EQ(engine().getPkgRecordWithIdentifier("com.a", "2.0"), a3);
  EXPECT_EQ(gameIDs(engine().getPkgRecordsListWithIdentifier("com.a")),
            (std::vector<std::string>{"com.a_2.0", "com.a_1.0"}));
  // The file already matches the list, without any explicit save.
  EXPECT_EQ(storedGameIDs(QXInstallPkgEngine::getPkgCfgPath()),
            (std::vector<std::string>{"com.a_2.0", "com.a_1.0", "com.b_1.0"}));

  // The installing list appends at the back and moves a repeat to the back: a gives [a], b gives
  // [a, b], a2 gives [b, a2].
  for (const auto& r : {a, b, a2}) engine().addInstallingRecord(r);
  EXPECT_EQ(gameIDs(engine().getMutaleInstallingList()),
            (std::vector<std::string>{"com.b_1.0", "com.a_1.0"}));
  EXPECT_EQ(storedGameIDs(QXInstallPkgEngine::getInstallingCfgPath()),
            (std::vector<std::string>{"com.b_1.0", "com.a_1.0"}));

  // Removal matches by gameID: `a` is no longer the stored object, yet com.a_1.0 is removed.
  engine().removePkgRecord(a);
  engine().removeInstallingRecord(b);
  EXPECT_EQ(storedGameIDs(QXInstallPkgEngine::getPkgCfgPath()),
            (std::vector<std::string>{"com.a_2.0", "com.b_1.0"}));
  EXPECT_EQ(storedGameIDs(QXInstallPkgEngine::getInstallingCfgPath()),
            (std::vector<std::string>{"com.a_1.0"}));
  EXPECT_FALSE(engine().isExistPkgWithIdentifier("com.a", "1.0"));
  // A null record is ignored, and the count stays at 2.
  engine().addPkgRecord(nullptr);
  EXPECT_EQ(engine().pkgCount(), 2u);
}

TEST_F(InstallEngineTest, QueuedInstallationInstallsFromATemporaryCopyAndKeepsThePackage) {
  auto record = recordFor(TestApp{.identifier = "com.example.one", .version = "1.0"});
  engine().installInQueue(record, true);

  // A queued installation runs before installInQueue returns, so all three events are already
  // logged.
  EXPECT_EQ(log_->events(),
            (std::vector<std::string>{"queued com.example.one_1.0", "begin com.example.one_1.0",
                                      "complete com.example.one_1.0"}));
  EXPECT_EQ(installedVersion("com.example.one"), "1.0");
  EXPECT_EQ(engine().lastInstallResultWithGameID("com.example.one_1.0"), 0);
  EXPECT_TRUE(fs::exists(*record->downloadPath.get())) << "the package stays to be installed again";
  EXPECT_EQ(entries(QXSandbox::tmpPath()), 0u) << "the temporary copy is removed";
  EXPECT_FALSE(record->isInstalling);
  EXPECT_EQ(engine().installingCount(), 0u);
  // Finishing also rewrites the installing list file, leaving it empty.
  EXPECT_TRUE(storedGameIDs(QXInstallPkgEngine::getInstallingCfgPath()).empty());
}

// Stands in for the device: notes the file that it was handed and what that file is.
class WitnessInstaller final : public InstallationService {
 public:
  bool available() const override { return true; }
  std::vector<Value> browse() override { return {}; }
  // The file's type and inode are recorded during the call, while the engine's temporary name
  // still exists.
  int install(const std::string& path) override {
    handed = path;
    handedFile = fs::status(path).type() == fs::file_type::regular;
    handedInode = inodeOf(path);
    return 0;
  }
  // Every uninstall is refused.
  int uninstall(const std::string&) override { return -1; }
  // Returns 0 when stat fails, for example after the file is removed.
  static ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }
  std::string handed;
  bool handedFile = false;
  ino_t handedInode = 0;
};

TEST_F(InstallEngineTest, TemporaryCopyIsASecondNameForThePackageNotACopyOfItsBytes) {
  auto record = recordFor(TestApp{.identifier = "com.example.linked", .version = "1.0"});
  auto witness = std::make_shared<WitnessInstaller>();
  // The device is swapped for the witness just for this installation and restored right after.
  auto device = std::exchange(platform().installer, witness);

  engine().installInQueue(record, true);
  platform().installer = device;

  const fs::path package = *record->downloadPath.get();
  // The temporary name is Install_ followed by the package's file name, inside
  // QXSandbox::tmpPath().
  EXPECT_EQ(fs::path(witness->handed),
            QXSandbox::tmpPath() / ("Install_" + package.filename().string()));
  EXPECT_TRUE(witness->handedFile);
  // The same inode as the package means the temporary name is a hard link, not a copy of the
  // bytes.
  EXPECT_EQ(witness->handedInode, WitnessInstaller::inodeOf(package));
  EXPECT_FALSE(fs::exists(witness->handed)) << "the copy is removed afterwards";
  // Once the temporary name is removed, the package is back to a single link.
  EXPECT_EQ(fs::hard_link_count(package), 1u);
}

TEST_F(InstallEngineTest, DirectInstallationReturnsTheResultAndLeavesTheQueue) {
  auto good = recordFor(TestApp{.identifier = "com.example.direct", .version = "2.0"});
  auto missing = recordFor("com.example.gone", "1.0", (packages_ / "gone.ipa").string());

  EXPECT_EQ(engine().install(good, false), 0);
  // A package path with no file behind it gives a negative result, and it is still reported
  // complete.
  EXPECT_LT(engine().install(missing, false), 0);
  // A null record returns -1 and logs nothing, so only two complete events follow.
  EXPECT_EQ(engine().install(nullptr, false), -1);

  EXPECT_EQ(installedVersion("com.example.direct"), "2.0");
  EXPECT_EQ(log_->only("complete"), (std::vector<std::string>{"complete com.example.direct_2.0",
                                                              "complete com.example.gone_1.0"}));
  EXPECT_EQ(engine().installingCount(), 0u);
}

// Each package claims the identifier of an installed version 1.0, which must survive.
TEST_F(InstallEngineTest, RefusedPackagesInstallNothingAndAreStillReportedComplete) {
  engine().installInQueue(recordFor(TestApp{.identifier = "com.example.game", .version = "1.0"}),
                          true);
  ASSERT_EQ(installedVersion("com.example.game"), "1.0");

  const std::string plist =
      infoPlistBytes(infoFor(TestApp{.identifier = "com.example.game", .version = "2.0"}), false);
  const std::string good = package(TestApp{.identifier = "com.example.game", .version = "2.0"});
  std::string truncated = (packages_ / "truncated.ipa").string();
  fs::copy_file(good, truncated);
  // Cutting the file to half its size leaves an archive that cannot be read whole.
  fs::resize_file(truncated, fs::file_size(truncated) / 2);

  struct Case {
    std::string name;
    std::string path;
  } cases[] = {
      {"truncated", truncated},
      {"no payload", package(IpaBuilder().file("readme.txt", "hello"), "nopayload.ipa")},
      {"escaping entry", package(IpaBuilder()
                                     .file("Payload/Game.app/Info.plist", plist)
                                     .file("Payload/Game.app/../../evil", "x"),
                                 "escape.ipa")},
      {"link entry", package(IpaBuilder()
                                 .file("Payload/Game.app/Info.plist", plist)
                                 .symlink("Payload/Game.app/passwd", "/etc/passwd"),
                             "link.ipa")},
      {"missing file", (packages_ / "absent.ipa").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own gameID, for example com.example.game_2.0-truncated, so the result and
    // the complete count below belong to that case alone.
    auto record = recordFor("com.example.game", "2.0-" + c.name, c.path);
    engine().installInQueue(record, true);
    // value_or(0) makes a missing result fail, just like a non-negative one.
    EXPECT_LT(engine().lastInstallResultWithGameID(record->gameID.get()).value_or(0), 0);
    EXPECT_EQ(log_->count("complete " + *record->gameID.get()), 1u);
    EXPECT_EQ(installedVersion("com.example.game"), "1.0");
    EXPECT_EQ(entries(QXSandbox::tmpPath()), 0u);
    EXPECT_FALSE(record->isInstalling);
  }
  EXPECT_EQ(engine().installingCount(), 0u);
}

TEST_F(InstallEngineTest, TwoInstallationsFromTwoThreadsRunOneAfterTheOther) {
  auto first = recordFor(TestApp{.identifier = "com.example.first", .dataBytes = 1 << 20});
  auto second = recordFor(TestApp{.identifier = "com.example.second"});
  // Hold the first installation until the second one is queued behind it.
  log_->onBegin = [&](const QXDownloadRecordPtr& r) {
    if (r == first) {
      // The first installation is held inside its begin callback until the second record is queued
      // too, so both are queued at once.
      EXPECT_TRUE(log_->waitFor([] { return engine().installingCount() == 2; }));
    }
  };
  std::thread a([&] { engine().installInQueue(first, true); });
  // Thread b starts only after the first installation has begun, so its record joins a running
  // queue.
  ASSERT_TRUE(log_->waitForEvent("begin com.example.first_1.0"));
  std::thread b([&] { engine().installInQueue(second, true); });
  b.join();  // only appends: the running runner installs it
  a.join();

  // Two begins and two completes, one pair per installation, and no repeats.
  EXPECT_EQ(log_->only("begin").size() + log_->only("complete").size(), 4u);
  std::vector<std::string> steps;
  for (const auto& e : log_->events())
    if (e.starts_with("begin") || e.starts_with("complete")) steps.push_back(e);
  // Begin and complete pairs do not interleave: the second installation begins only after the
  // first completes.
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "begin com.example.first_1.0", "complete com.example.first_1.0",
                       "begin com.example.second_1.0", "complete com.example.second_1.0"}));
  EXPECT_EQ(installedVersion("com.example.first"), "1.0");
  EXPECT_EQ(installedVersion("com.example.second"), "1.0");
}

TEST_F(InstallEngineTest, UninstallQueueDropsARefusedIdentifierAndMovesOn) {
  engine().installInQueue(recordFor(TestApp{.identifier = "com.example.kept"}), true);
  engine().installInQueue(recordFor(TestApp{.identifier = "com.example.removed"}), true);

  // An empty identifier logs nothing.
  engine().unInstallInQueue("");
  engine().unInstallInQueue("com.example.never");  // refused by the device
  engine().unInstallInQueue("com.example.removed");

  EXPECT_EQ(log_->only("un"),
            (std::vector<std::string>{"unbegin com.example.never", "unbegin com.example.removed",
                                      "uncomplete com.example.removed"}));
  // A refused identifier leaves the queue instead of blocking it, and com.example.removed is
  // handled next.
  EXPECT_FALSE(engine().isInUnstallQueueWithIdentifier("com.example.never"));
  EXPECT_EQ(installedVersion("com.example.removed"), "");
  EXPECT_EQ(installedVersion("com.example.kept"), "1.0");
  // A direct uninstall passes the device's refusal back as -1.
  EXPECT_EQ(engine().unInstall("com.example.never"), -1);
}

class RestoredQueueTest : public InstallEngineTest {
  void writeFilesBeforeStart() override {
    auto restored = recordFor(TestApp{.identifier = "com.example.restored"});
    // Encoding and decoding gives a separate record with the same fields; it then loses its
    // gameID.
    auto stranger = QXDownloadRecord::decode(restored->encode());
    stranger->gameID.set(std::nullopt);
    // The installing file holds both records, and the package file holds only the one with a
    // gameID.
    ASSERT_TRUE(writeStoredRecords(QXInstallPkgEngine::getInstallingCfgPath(),
                                   {restored->encode(), stranger->encode()}));
    ASSERT_TRUE(writeStoredRecords(QXInstallPkgEngine::getPkgCfgPath(), {restored->encode()}));
  }
};

TEST_F(RestoredQueueTest, RestoredQueueWaitsForTheNextQueuedInstallation) {
  // The record without a gameID is dropped while loading.
  EXPECT_EQ(engine().installingCount(), 1u) << "records without a gameID are not restored";
  EXPECT_EQ(engine().pkgCount(), 1u);
  EXPECT_TRUE(engine().isInInstallQueueWithGameID("com.example.restored_1.0"));
  // The restored record waits in the queue but is not running.
  EXPECT_FALSE(engine().isInstallingWithGameID("com.example.restored_1.0"));
  EXPECT_EQ(installedVersion("com.example.restored"), "") << "loading starts nothing";

  engine().installInQueue(recordFor(TestApp{.identifier = "com.example.next"}), true);
  // The next queued installation runs the restored record first, then its own.
  EXPECT_EQ(log_->only("begin"), (std::vector<std::string>{"begin com.example.restored_1.0",
                                                           "begin com.example.next_1.0"}));
  EXPECT_EQ(installedVersion("com.example.restored"), "1.0");
  EXPECT_EQ(installedVersion("com.example.next"), "1.0");
}

class UnreadableFilesTest : public InstallEngineTest {
  void writeFilesBeforeStart() override {
    // Two kinds of unreadable file: plain text, and the binary property list header followed by
    // garbage.
    std::ofstream(QXInstallPkgEngine::getInstallingCfgPath()) << "not a property list";
    std::ofstream(QXInstallPkgEngine::getPkgCfgPath()) << "bplist00 garbage";
  }
};

TEST_F(UnreadableFilesTest, UnreadableListFilesLoadAsEmptyLists) {
  EXPECT_EQ(engine().installingCount(), 0u);
  EXPECT_EQ(engine().pkgCount(), 0u);
  engine().addPkgRecord(recordFor("com.a", "1.0", "/nowhere"));
  // The next change writes a fresh, readable file that holds just the new record.
  EXPECT_EQ(storedGameIDs(QXInstallPkgEngine::getPkgCfgPath()),
            (std::vector<std::string>{"com.a_1.0"}));
}

}  // namespace
}  // namespace qx::test
