// Stored files that cannot be read: the client sets each aside beside the original, says so
// once on standard error, and starts from what it can.

#include <gtest/gtest.h>

#include <functional>

#include "core/atomic_file.h"
#include "core/property_list.h"
#include "kestrix_home.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

std::string nestedXmlPlist(int depth) {
  std::string text = "<plist>";
  for (int i = 0; i < depth; ++i) text += "<array>";
  return text + "</plist>";
}

// The settings file: the one property list under Library/Preferences that is not the identity.
fs::path settingsFile(const fs::path& home) {
  for (const auto& entry : fs::directory_iterator(home / "Library/Preferences")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".plist") && !name.ends_with(".identity.plist")) return entry.path();
  }
  return {};
}

// Files beside `file` whose names start with its own and ".damaged-".
std::vector<fs::path> setAside(const fs::path& file) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-"))
      found.push_back(entry.path());
  }
  return found;
}

struct DamagedFile {
  const char* name;
  std::function<fs::path(const fs::path& home)> where;
  std::string damage;
  const char* told;  // on standard error, after "<file> cannot be read ("
  std::function<void(const fs::path& home, const std::string& uuidBefore)> kept;
  std::vector<std::string> command = {"downloads"};  // one that reads the file
};

std::string uuidOf(const fs::path& home) {
  return (*readPropertyList(settingsFile(home)))["UUID_SELF"].asString();
}

class DamagedFiles : public KestrixHome {};

TEST_F(DamagedFiles, AreSetAsideWithOneMessageAndTheClientStartsFromWhatItCan) {
  const auto keepsIdentity = [](const fs::path& home, const std::string& before) {
    EXPECT_EQ(uuidOf(home), before);
  };
  const std::vector<DamagedFile> table = {
      {"settings garbled", settingsFile, "bplist00 garbled",
       "malformed property list); set aside as", keepsIdentity},
      {"settings nested 200,000 deep", settingsFile, nestedXmlPlist(200000),
       "malformed property list: nested deeper than 256 levels", keepsIdentity},
      {"download queue garbled", [](const fs::path& h) { return h / "Documents/downloading.cfg"; },
       "not a property list", "the download queue starts empty",
       [](const fs::path&, const std::string&) {}},
      {"category database garbled",
       [](const fs::path& h) { return h / "Documents/Zanbo.db"; },
       std::string(4096, 'z'),
       "the prepared database takes its place",
       [](const fs::path& home, const std::string&) {
         EXPECT_EQ(readFile(home / "Documents/Zanbo.db").value_or("").substr(0, 15),
                   "SQLite format 3");
       },
       {"download", kTurboDrift.portalId}},  // classifying the installed game reads the database
  };
  auto first = kestrix({"status"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string uuid = uuidOf(home());
  ASSERT_FALSE(uuid.empty());

  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const fs::path file = row.where(home());
    ASSERT_TRUE(writeFileAtomically(file, row.damage));

    auto damaged = kestrix(row.command);
    EXPECT_EQ(damaged.exitCode, 0) << damaged.err;
    const std::string told = file.string() + " cannot be read (";
    ASSERT_NE(damaged.err.find(told), std::string::npos) << damaged.err;
    EXPECT_NE(damaged.err.find(row.told), std::string::npos) << damaged.err;
    EXPECT_EQ(damaged.err.find(told), damaged.err.rfind(told)) << "told once";
    const auto aside = setAside(file);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), row.damage);
    row.kept(home(), uuid);

    auto next = kestrix(row.command);
    EXPECT_EQ(next.err.find("cannot be read"), std::string::npos) << next.err;
    fs::remove(aside[0]);
  }
}

}  // namespace
}  // namespace qx::test
