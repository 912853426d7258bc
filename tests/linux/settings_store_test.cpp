#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/property_list.h"
#include "hosts/linux/plist_settings_store.h"
#include "support/kill_during_writes.h"
#include "support/temp_dir.h"

namespace qx::linux_host {
namespace {

TEST(SettingsStore, KeepsTypesAndSeesAnotherWritersChanges) {
  test::TempDir dir;
  auto file = dir / "Library/Preferences/com.kestrix.client.plist";
  PlistSettingsStore first(file), second(file);
  EXPECT_TRUE(first.get("everLaunched").isNull());
  first.set("everLaunched", true);
  first.set("UUID_SELF", "ABC");
  first.set("count", 3);
  EXPECT_TRUE(second.getBool("everLaunched"));
  EXPECT_EQ(second.getString("UUID_SELF"), "ABC");
  EXPECT_EQ(second.get("count"), Value(3));
  second.set("UUID_SELF", "DEF");
  second.remove("count");
  EXPECT_EQ(first.getString("UUID_SELF"), "DEF");
  EXPECT_TRUE(first.get("count").isNull());
  EXPECT_TRUE(first.getBool("everLaunched"));
  // The file is a property list that any reader understands.
  auto stored = readPropertyList(file);
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["UUID_SELF"].asString(), "DEF");
}

TEST(SettingsStore, KilledWriterLeavesOldOrNewStore) {
  test::TempDir dir;
  auto file = dir / "prefs.plist";
  std::string padding(200000, 'p');
  auto write = [&](int n) {
    PlistSettingsStore store(file);
    store.set("padding", padding + std::to_string(n));
    store.set("n", n);
  };
  auto written = [&] { return static_cast<int>(PlistSettingsStore(file).get("n").asInt()); };
  ASSERT_TRUE(test::killDuringWrites(write, written, 20));
  auto stored = readPropertyList(file);
  ASSERT_TRUE(stored) << "the store no longer parses";
  auto n = (*stored)["n"].asInt();
  std::string pad = (*stored)["padding"].asString();
  EXPECT_GE(n, 20);
  // Each write replaced the whole file: the padding is the one of write n or of write n + 1.
  EXPECT_TRUE(pad == padding + std::to_string(n) || pad == padding + std::to_string(n + 1)) << n;
}

// Two processes writing different keys at the same time: each write re-reads the file under the
// cross-process lock, so no key of the other writer is lost.
TEST(SettingsStore, ConcurrentWritersInTwoProcessesKeepEveryKey) {
  test::TempDir dir;
  auto file = dir / "prefs.plist";
  constexpr int kKeys = 40;
  std::vector<pid_t> children;
  for (const char* prefix : {"a", "b"}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PlistSettingsStore store(file);
      for (int i = 0; i < kKeys; ++i) store.set(prefix + std::to_string(i), i);
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  PlistSettingsStore store(file);
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < kKeys; ++i)
      EXPECT_EQ(store.get(prefix + std::to_string(i)), Value(i)) << prefix << i;
}

}  // namespace
}  // namespace qx::linux_host
